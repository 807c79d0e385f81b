#include "hardware/hardware_info.hpp"

namespace zarvo::hardware {
namespace {

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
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

nlohmann::ordered_json to_json(const SystemInfo& system) {
  return {{"cpu", system.cpu},
          {"physicalCores", or_null(system.physical_cores)},
          {"logicalCores", system.logical_cores},
          {"totalRamMb", system.total_ram_mb},
          {"availableRamMb", system.available_ram_mb}};
}

nlohmann::ordered_json to_json(const GpuInfo& gpu) {
  return {{"name", gpu.name},
          {"driver", gpu.driver},
          {"totalVramMb", gpu.total_vram_mb},
          {"freeVramMb", gpu.free_vram_mb},
          {"computeCapability", or_null(gpu.compute_capability)}};
}

nlohmann::ordered_json to_json(const HardwareInfo& hardware) {
  return {{"system", to_json(hardware.system)},
          {"gpu", hardware.gpu ? to_json(*hardware.gpu) : nlohmann::ordered_json(nullptr)},
          {"compiledBackend", hardware.compiled_backend}};
}

}  // namespace zarvo::hardware
