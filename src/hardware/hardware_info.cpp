/*
 * Collects the processor and graphics-card reports into one HardwareInfo and writes it as JSON.
 * Detection and output are separate: hardware_json works only on the values given and queries no
 * hardware.
 */
#include "hardware/hardware_info.hpp"

#include "base/build_variant.hpp"
#include "base/json_writer.hpp"

namespace zarvo::hardware {
namespace {

// Writes a complete object as the value of the key written just before; the order of the calls is
// the order in the output.
void write_system(json::Writer& out, const SystemInfo& system) {
  out.begin_object();
  out.member("cpu", system.cpu);
  out.member("physicalCores", system.physical_cores);
  out.member("logicalCores", system.logical_cores);
  out.member("totalRamMb", system.total_ram_mb);
  out.member("availableRamMb", system.available_ram_mb);
  out.end_object();
}

void write_gpu(json::Writer& out, const GpuInfo& gpu) {
  out.begin_object();
  out.member("name", gpu.name);
  out.member("driver", gpu.driver);
  out.member("totalVramMb", gpu.total_vram_mb);
  out.member("freeVramMb", gpu.free_vram_mb);
  out.member("computeCapability", gpu.compute_capability);
  out.end_object();
}

}  // namespace

std::string_view compiled_backend() { return is_cuda_build() ? "cuda" : "cpu"; }

HardwareInfo detect_hardware(const HardwareSources& sources) {
  HardwareInfo hardware;
  hardware.system = detect_system(sources.system);
  hardware.gpu = detect_gpu(sources.nvml_library);
  hardware.compiled_backend = std::string(compiled_backend());
  return hardware;
}

std::string hardware_json(const HardwareInfo& hardware) {
  json::Writer out;
  out.begin_object();
  out.key("system");
  write_system(out, hardware.system);
  // The key is written in either case, so a machine without a detected card yields "gpu":null and
  // not a missing member.
  out.key("gpu");
  if (hardware.gpu) {
    write_gpu(out, *hardware.gpu);
  } else {
    out.null();
  }
  out.member("compiledBackend", hardware.compiled_backend);
  out.end_object();
  return out.take();
}

}  // namespace zarvo::hardware
