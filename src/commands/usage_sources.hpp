#pragma once
// Where the usage report and the log bundle take their facts from: the
// hardware detection and the statistics summary.

#include <string>

#include "hardware/hardware_info.hpp"
#include "stats/usage_summary.hpp"
#include "telemetry/machine_description.hpp"

namespace zarvo::commands {

// This platform has no Windows version, so `windows` is the empty text the
// report uses when none can be produced.
telemetry::MachineDescription describe_machine(const hardware::HardwareInfo& hardware, std::string version);
telemetry::UsageNumbers usage_numbers(const stats::UsageSummary& summary);

}  // namespace zarvo::commands
