/*
 * Asks NVML about the card with index 0 and gathers the answers in a GpuInfo. detect_gpu opens a
 * session that lasts for the call; without a device handle or memory figures there is no result,
 * while name, driver and compute capability have substitutes.
 */
#include "hardware/gpu_info.hpp"

#include <array>

#include "base/log.hpp"
#include "base/text.hpp"

namespace zarvo::hardware {
namespace {

// Divides by 1024 * 1024 and rounds down: 8589934592 bytes give 8192.
constexpr std::uint64_t bytes_to_mb(std::uint64_t bytes) { return bytes >> 20; }

// Runs an NVML text query on a zeroed buffer of Size bytes and keeps what stands before the first
// NUL; none when the query fails.
template <std::size_t Size, class Query>
std::optional<std::string> read_text(Query query) {
  std::array<char, Size> buffer{};
  if (query(buffer.data(), static_cast<unsigned int>(buffer.size())) != kNvmlSuccess) return std::nullopt;
  return std::string(text::up_to_nul(std::string_view(buffer.data(), buffer.size())));
}

// A refused query and a name that is not valid UTF-8 both give the substitute name.
std::string card_name(const NvmlLibrary& nvml, NvmlDevice device) {
  const auto name = read_text<96>([&](char* buffer, unsigned int length) { return nvml.name(device, buffer, length); });
  return name && text::is_valid_utf8(*name) ? *name : std::string(kUnknownNvidiaCard);
}

std::optional<std::string> compute_capability(const NvmlLibrary& nvml, NvmlDevice device) {
  int major = 0;
  int minor = 0;
  if (nvml.cuda_compute_capability(device, &major, &minor) != kNvmlSuccess) return std::nullopt;
  return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace

std::optional<GpuInfo> detect_gpu(const std::string& nvml_library) {
  auto nvml = NvmlLibrary::open(nvml_library);
  if (!nvml) {
    log::debug(kGpuLogTarget, "NVML nicht verfügbar", {{"error", nvml.error().detail()}});
    return std::nullopt;
  }
  NvmlDevice device = nullptr;
  if (nvml->device_by_index(0, &device) != kNvmlSuccess) return std::nullopt;
  NvmlMemoryV2 memory{};
  // NVML tells the record's layout by this field, so it must be set before the call.
  memory.version = kNvmlMemoryV2Version;
  if (nvml->memory_info(device, &memory) != kNvmlSuccess) return std::nullopt;

  GpuInfo gpu;
  gpu.name = card_name(*nvml, device);
  gpu.driver = read_text<80>([&](char* buffer, unsigned int length) {
                 return nvml->driver_version(buffer, length);
               }).value_or("");
  gpu.total_vram_mb = bytes_to_mb(memory.total);
  gpu.free_vram_mb = bytes_to_mb(memory.free);
  gpu.compute_capability = compute_capability(*nvml, device);
  log::info(kGpuLogTarget, "Grafikkarte erkannt",
            {{"name", gpu.name},
             {"treiber", gpu.driver},
             {"vram_mb", gpu.total_vram_mb},
             {"frei_mb", gpu.free_vram_mb},
             {"compute", gpu.compute_capability.value_or("?")}});
  return gpu;
}

}  // namespace zarvo::hardware
