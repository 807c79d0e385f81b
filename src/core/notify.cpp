/*
 * Reports one error in turn to the log, the telemetry count, the desktop and the event sink. Count
 * and notification each depend on a setting; a notification or event that fails is only logged.
 */
#include "core/notify.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"

namespace zarvo::core {
namespace {

constexpr std::size_t kBodyChars = 160;
// A blank earlier than this byte offset would cut away too much of the text.
constexpr std::size_t kEarliestCut = 81;

}  // namespace

std::string notification_body(std::string_view message) {
  const auto body = text::trim(message);
  if (text::char_count(body) <= kBodyChars) return std::string(body);
  // The limit is in characters but substr takes bytes, so it is converted first and no character
  // is cut apart.
  auto kept = body.substr(0, text::prefix_bytes(body, kBodyChars));
  // A last blank at byte 150 ends the text there; one at byte 60 is ignored and the cut may fall
  // inside a word.
  if (const auto blank = kept.rfind(' '); blank != std::string_view::npos && blank >= kEarliestCut) {
    kept = kept.substr(0, blank);
  }
  return std::string(kept) + " …";
}

void report_error(const ErrorReport& report, const AppError& error) {
  const auto ipc = to_ipc_error(error);
  log::warn(kSessionLogTarget, "Fehler gemeldet", {{"kind", ipc.kind}, {"message", error}});
  if (report.telemetry && report.app_state->settings.copy().privacy.share_usage_data) {
    report.telemetry->count_and_save(ipc.kind);
  }
  if (report.app_state->settings.copy().general.show_notifications) {
    if (auto shown = report.notifications->notify(kNotificationTitle, notification_body(ipc.message)); !shown) {
      log::debug(kNotifyLogTarget, "Benachrichtigung nicht anzeigbar", {{"error", shown.error()}});
    }
  }
  if (auto sent = emit_error_event(*report.events, ipc); !sent) {
    log::error(kSessionLogTarget, "Fehlerereignis konnte nicht gesendet werden", {{"error", sent.error()}});
  }
}

}  // namespace zarvo::core
