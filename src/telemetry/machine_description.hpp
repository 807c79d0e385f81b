#pragma once
// What the telemetry report and the log bundle say about the build and the
// machine.

#include <optional>
#include <string>

#include "hardware/hardware_info.hpp"

namespace zarvo::telemetry {

struct MachineDescription {
  std::string variante;  // the compiled back end, "cpu" or "cuda"
  std::string version;   // the program's version text
  hardware::SystemInfo system;
  std::optional<hardware::GpuInfo> gpu;
  // "major (build)" of Windows; this platform has no such version, so it
  // is the empty text the report uses when none can be produced.
  std::string windows;
};

MachineDescription describe_machine(const hardware::HardwareInfo& hardware, std::string version);

}  // namespace zarvo::telemetry
