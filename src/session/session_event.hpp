#pragma once
// The one-byte requests of the session actor.

#include <cstdint>
#include <string_view>

namespace zarvo::session {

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

// The event's name, as log fields write it.
std::string_view session_event_name(SessionEvent event);

}  // namespace zarvo::session
