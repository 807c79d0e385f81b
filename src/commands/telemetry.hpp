#pragma once
// The privacy page's telemetry commands.

#include <asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>

#include "telemetry/data_service.hpp"
#include "telemetry/telemetry_state.hpp"

namespace zarvo::commands {

inline constexpr std::chrono::seconds kDeletionTimeLimit{15};

// {"installation", "lastSent", "endpoint"}
std::string get_telemetry_info(const telemetry::TelemetryState& state, const telemetry::DataService& service);
// The id as a JSON string, or null when none could be created.
std::string start_telemetry(telemetry::TelemetryState& state);
// Asks the service to delete this installation's data, then forgets the id
// locally. The rejection is a German text for the page.
asio::awaitable<std::expected<void, std::string>> delete_telemetry_data(
    std::shared_ptr<telemetry::TelemetryState> state, telemetry::DataService service);

}  // namespace zarvo::commands
