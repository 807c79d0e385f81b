/*
 * Copies values from the hardware detection and the statistics summary into the telemetry records;
 * it looks nothing up itself.
 */
#include "commands/usage_sources.hpp"

namespace zarvo::commands {

telemetry::MachineDescription describe_machine(const hardware::HardwareInfo& hardware, std::string version) {
  telemetry::MachineDescription machine;
  machine.variante = hardware.compiled_backend;
  machine.version = std::move(version);
  machine.cpu = hardware.system.cpu;
  machine.kerne = hardware.system.physical_cores;
  machine.ram_mb = hardware.system.total_ram_mb;
  // Without a detected GPU the three graphics fields keep their defaults.
  if (hardware.gpu) {
    machine.gpu = hardware.gpu->name;
    machine.treiber = hardware.gpu->driver;
    machine.vram_mb = hardware.gpu->total_vram_mb;
  }
  return machine;
}

telemetry::UsageNumbers usage_numbers(const stats::UsageSummary& summary) {
  // Filled by position, so the order must match the members of UsageNumbers.
  return {summary.active_days, summary.total_dictations, summary.total_speech_ms, summary.words_per_minute};
}

}  // namespace zarvo::commands
