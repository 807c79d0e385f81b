#pragma once
// The session's one error report: a log line, the telemetry count, a
// desktop notification and the "error" event.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/event_sink.hpp"
#include "base/log_targets.hpp"
#include "core/app_state.hpp"
#include "core/error_counts.hpp"
#include "platform/notifier.hpp"

namespace zarvo::core {

inline constexpr std::string_view kNotificationTitle = "Zarvo Dedev";

struct ErrorReport {
  std::shared_ptr<AppState> app_state;
  std::shared_ptr<EventSink> events;
  std::shared_ptr<platform::Notifier> notifications;
  // Null while the telemetry state is not registered.
  std::shared_ptr<ErrorCounts> telemetry;
};

// Never fails towards the caller; each step goes on when an earlier one failed.
void report_error(const ErrorReport& report, const AppError& error);

// The trimmed message, cut to at most 160 characters (at a late blank when
// there is one) and closed by " …" when it was longer.
std::string notification_body(std::string_view message);

}  // namespace zarvo::core
