#pragma once
// What the hotkeys tell the session actor, and the one way they tell it. The
// actor's handle implements the sender; until it exists, anything that takes
// a SessionEvent can stand in.

#include <cstdint>
#include <functional>
#include <string_view>

namespace zarvo::hotkey {

enum class SessionEvent : std::uint8_t {
  HotkeyPressed,
  HotkeyReleased,
  ToggleRequested,
  BearbeitenAngefordert,
  BearbeitenAusfuehren,
  HotkeyAborted,
  StopRequested,
  Cancel,
  Shutdown,
};

std::string_view session_event_name(SessionEvent event);

// Never blocks; a closed session channel is the sender's business.
using SessionEventSender = std::function<void(SessionEvent)>;

}  // namespace zarvo::hotkey
