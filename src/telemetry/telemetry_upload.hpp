#pragma once
// The one usage report per start: 120 s after start, when the user shares
// usage data, an installation id exists and the last accepted upload is
// due, the report goes to the data service.

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "core/app_state.hpp"
#include "telemetry/data_service.hpp"
#include "telemetry/machine_description.hpp"
#include "telemetry/telemetry_file.hpp"
#include "telemetry/telemetry_state.hpp"

namespace zarvo::telemetry {

inline constexpr std::chrono::seconds kUploadDelay{120};
inline constexpr std::chrono::seconds kTelemetryTimeLimit{15};

// "2025-03-07T21:30:10Z"
std::string utc_time_text(std::chrono::system_clock::time_point when);

// Due when the last upload is absent or sorts before the attempt time with
// its hour lowered by 20 (not below 0): in effect on a new UTC day, or 20
// hours later on the same one.
bool upload_due(const std::optional<std::string>& zuletzt_gesendet, std::string_view attempt);

struct UsageReport {
  MachineDescription machine;
  ErrorCountMap fehler;
  std::string gesendet;
  std::string installation;
  UsageNumbers nutzung;
};

// Compact JSON, every object's keys in ascending byte order.
std::string write_usage_report(const UsageReport& report);

struct TelemetryTaskContext {
  std::shared_ptr<core::AppState> app_state;
  std::shared_ptr<TelemetryState> telemetry;
  // The statistics summary's numbers, taken when the report is built.
  std::function<UsageNumbers()> usage;
  // Blocking (it detects the hardware); run on the blocking pool.
  std::function<MachineDescription()> describe_machine;
  DataService service{};
  std::chrono::steady_clock::duration delay = kUploadDelay;
  const Clock* clock = &system_clock();
};

asio::awaitable<void> telemetry_task(TelemetryTaskContext context);

}  // namespace zarvo::telemetry
