#pragma once
// What the usage report and the log bundle say about the build and the
// machine, and the usage numbers the report carries; the set-up fills them
// from the hardware detection and the statistics.

#include <cstdint>
#include <optional>
#include <string>

namespace zarvo::telemetry {

struct MachineDescription {
  std::string variante;  // the compiled back end, "cpu" or "cuda"
  std::string version;   // the program's version text
  std::string cpu;
  std::optional<std::uint32_t> kerne;
  std::uint64_t ram_mb = 0;
  std::optional<std::string> gpu;
  std::optional<std::string> treiber;
  std::optional<std::uint64_t> vram_mb;
  // "major (build)" of Windows; empty where there is no such version.
  std::string windows;

  bool operator==(const MachineDescription&) const = default;
};

struct UsageNumbers {
  std::uint32_t aktive_tage = 0;
  std::uint64_t diktate = 0;
  std::uint64_t sprechdauer_ms = 0;
  std::optional<double> tempo_wpm;
};

}  // namespace zarvo::telemetry
