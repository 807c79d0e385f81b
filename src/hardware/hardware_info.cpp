#include "hardware/hardware_info.hpp"

#include "base/json_writer.hpp"

namespace zarvo::hardware {
namespace {

void write_system(json::Writer& out, const SystemInfo& system) {
  out.begin_object();
  out.key("cpu");
  out.string(system.cpu);
  out.key("physicalCores");
  out.number_or_null(system.physical_cores);
  out.key("logicalCores");
  out.number(system.logical_cores);
  out.key("totalRamMb");
  out.number(system.total_ram_mb);
  out.key("availableRamMb");
  out.number(system.available_ram_mb);
  out.end_object();
}

void write_gpu(json::Writer& out, const GpuInfo& gpu) {
  out.begin_object();
  out.key("name");
  out.string(gpu.name);
  out.key("driver");
  out.string(gpu.driver);
  out.key("totalVramMb");
  out.number(gpu.total_vram_mb);
  out.key("freeVramMb");
  out.number(gpu.free_vram_mb);
  out.key("computeCapability");
  out.string_or_null(gpu.compute_capability);
  out.end_object();
}

}  // namespace

std::string_view compiled_backend() {
#if defined(ZARVO_CUDA)
  return "cuda";
#else
  return "cpu";
#endif
}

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
  out.key("gpu");
  if (hardware.gpu) {
    write_gpu(out, *hardware.gpu);
  } else {
    out.null();
  }
  out.key("compiledBackend");
  out.string(hardware.compiled_backend);
  out.end_object();
  return out.take();
}

}  // namespace zarvo::hardware
