#pragma once
// The processor and memory side of the hardware report.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/log_targets.hpp"

namespace zarvo::hardware {

inline constexpr std::string_view kUnknownProcessor = "Unbekannter Prozessor";

struct SystemInfo {
  std::string cpu;
  std::optional<std::uint32_t> physical_cores;
  std::uint32_t logical_cores = 1;
  std::uint64_t total_ram_mb = 0;
  std::uint64_t available_ram_mb = 0;

  bool operator==(const SystemInfo&) const = default;
};

// Where the facts come from; tests point these at fixture trees.
struct SystemSources {
  std::filesystem::path proc = "/proc";
  std::filesystem::path sys = "/sys";
  std::string (*cpu_brand_bytes)() = nullptr;  // null: the CPUID instruction
};

// Never fails: what cannot be read gets its fallback (an unknown processor,
// no physical core count, one logical processor, 0 MiB). Logs "Rechner
// erkannt".
SystemInfo detect_system(const SystemSources& sources = {});

}  // namespace zarvo::hardware
