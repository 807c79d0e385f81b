#pragma once
// Registers the handlers of the statistics, telemetry and log-upload
// commands. Their managed states: "stats" is the stats::StatsStore,
// "telemetry" the telemetry::TelemetryState, "state" the core::AppState.

#include <string>

#include "base/event_sink.hpp"
#include "lib/dispatcher/dispatcher.hpp"
#include "telemetry/data_service.hpp"
#include "telemetry/machine_description.hpp"

namespace zarvo::lib {

struct UsageCommandServices {
  // Where "usage_updated" goes; must outlive the dispatcher.
  EventSink& events;
  telemetry::DataService service;
  // The build and the machine for the log bundle; detects the hardware.
  std::function<telemetry::MachineDescription()> describe_machine;
};

// Fails only when a command name is unknown to the dispatcher or of the
// other mode.
Result<void> register_usage_commands(Dispatcher& dispatcher, UsageCommandServices services);

}  // namespace zarvo::lib
