#pragma once
// The whole hardware report, taken afresh on every request, and its JSON
// form for the pages.

#include <optional>
#include <string>
#include <string_view>

#include "hardware/gpu_info.hpp"
#include "hardware/system_info.hpp"

namespace zarvo::hardware {

struct HardwareInfo {
  SystemInfo system;
  std::optional<GpuInfo> gpu;
  std::string compiled_backend;

  bool operator==(const HardwareInfo&) const = default;
};

// The compute back end this build was compiled with: "cuda" or "cpu".
std::string_view compiled_backend();

struct HardwareSources {
  SystemSources system;
  std::string nvml_library = std::string(kNvmlLibrary);
};

// The processor first, then the graphics card, so the processor's log line
// always comes before any of the card's.
HardwareInfo detect_hardware(const HardwareSources& sources = {});

// Compact JSON with camelCase keys in the report's order; absent values are
// null.
std::string hardware_json(const HardwareInfo& hardware);

}  // namespace zarvo::hardware
