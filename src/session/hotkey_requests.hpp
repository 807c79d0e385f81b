#pragma once
// The hotkeys' events as the session's requests.

#include <functional>
#include <optional>

#include "hotkey/hotkey_event.hpp"
#include "session/session_event.hpp"

namespace zarvo::session {

// Absent for PromptReleased: the edit key's release means nothing to the
// session.
std::optional<SessionEvent> session_event_for(hotkey::HotkeyEvent event);

// What the hotkey forwarder hands its events to: each becomes the session's
// request, is logged and goes on through `send`, which never blocks.
hotkey::HotkeyEventSender hotkey_requests(std::function<void(SessionEvent)> send);

}  // namespace zarvo::session
