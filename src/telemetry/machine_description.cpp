/*
 * Combines the detected hardware and the given version text into one machine description.
 */
#include "telemetry/machine_description.hpp"

namespace zarvo::telemetry {

MachineDescription describe_machine(const hardware::HardwareInfo& hardware, std::string version) {
  return {hardware.compiled_backend, std::move(version), hardware.system, hardware.gpu, ""};
}

}  // namespace zarvo::telemetry
