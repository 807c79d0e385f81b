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
#include "hardware/hardware_info.hpp"
#include "telemetry/data_service.hpp"

namespace zarvo::commands {

inline constexpr std::chrono::seconds kLogUploadTimeLimit{60};
inline constexpr std::chrono::seconds kWithdrawalTimeLimit{30};

struct LogUploadContext {
  telemetry::DataService service;
  std::string version;
  std::function<hardware::HardwareInfo()> detect_hardware = [] { return hardware::detect_hardware(); };
};

// The receipt {"code", "gueltigBis"} as JSON.
asio::awaitable<Result<std::string>> protokoll_senden(LogUploadContext context, core::Settings settings,
                                                      std::string bericht, std::optional<std::string> notiz);
asio::awaitable<Result<void>> protokoll_zuruecknehmen(telemetry::DataService service, std::string code);

}  // namespace zarvo::commands
