#pragma once
// The support log bundle commands: send it, and withdraw it by its receipt
// code.

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "telemetry/data_service.hpp"
#include "telemetry/machine_description.hpp"

namespace zarvo::commands {

inline constexpr std::chrono::seconds kLogUploadTimeLimit{60};
inline constexpr std::chrono::seconds kWithdrawalTimeLimit{30};

struct LogUploadContext {
  telemetry::DataService service;
  // Detects the hardware, once per bundle.
  std::function<telemetry::MachineDescription()> describe_machine;
};

// The receipt {"code", "gueltigBis"} as JSON.
asio::awaitable<Result<std::string>> protokoll_senden(LogUploadContext context, core::Settings settings,
                                                      std::string bericht, std::optional<std::string> notiz);
asio::awaitable<Result<void>> protokoll_zuruecknehmen(telemetry::DataService service, std::string code);

}  // namespace zarvo::commands
