/*
 * Translates hotkey events into session events and wraps that translation in a callback for the
 * forwarder. An event without a counterpart ends there, before the log line and before `send`.
 */
#include "session/hotkey_requests.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::session {

std::optional<SessionEvent> session_event_for(hotkey::HotkeyEvent event) {
  using hotkey::HotkeyEvent;
  switch (event) {
    case HotkeyEvent::Pressed: return SessionEvent::HotkeyPressed;
    case HotkeyEvent::Released: return SessionEvent::HotkeyReleased;
    case HotkeyEvent::Aborted: return SessionEvent::HotkeyAborted;
    case HotkeyEvent::Toggled: return SessionEvent::ToggleRequested;
    case HotkeyEvent::PromptPressed: return SessionEvent::BearbeitenAngefordert;
    case HotkeyEvent::PromptReleased: return std::nullopt;
  }
  // Reached only by a value outside the listed enumerators. The switch has no default label, so a
  // compiler can warn when a new enumerator is not handled.
  return std::nullopt;
}

hotkey::HotkeyEventSender hotkey_requests(std::function<void(SessionEvent)> send) {
  return [send = std::move(send)](hotkey::HotkeyEvent event) {
    const auto command = session_event_for(event);
    if (!command) return;
    // The forwarder's line: it is the hotkey module's step, the session only names the request.
    log::debug(kHotkeyLogTarget, "Hotkey-Ereignis weitergereicht",
               {{"event", hotkey::hotkey_event_name(event)}, {"command", session_event_name(*command)}});
    send(*command);
  };
}

}  // namespace zarvo::session
