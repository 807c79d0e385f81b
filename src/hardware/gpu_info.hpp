#pragma once
// The graphics-card side of the hardware report: the first NVIDIA card as
// NVML sees it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/log_targets.hpp"
#include "hardware/nvml_library.hpp"

namespace zarvo::hardware {

inline constexpr std::string_view kUnknownNvidiaCard = "Unbekannte NVIDIA-Karte";

struct GpuInfo {
  std::string name;
  std::string driver;
  std::uint64_t total_vram_mb = 0;
  std::uint64_t free_vram_mb = 0;
  std::optional<std::string> compute_capability;  // "8.6"

  bool operator==(const GpuInfo&) const = default;
};

// Never fails: no library, no driver, no card or an unreadable memory figure
// give none. Loads NVML afresh for each call and unloads it again. Logs
// "Grafikkarte erkannt" for a card and "NVML nicht verfügbar" when NVML
// cannot be opened.
std::optional<GpuInfo> detect_gpu(const std::string& nvml_library = std::string(kNvmlLibrary));

}  // namespace zarvo::hardware
