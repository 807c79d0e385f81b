/*
 * Names a session event by using its enum value as an index, so the nine table entries must keep
 * the enum's order.
 */
#include "hotkey/session_seam.hpp"

#include <array>

namespace zarvo::hotkey {

std::string_view session_event_name(SessionEvent event) {
  static constexpr std::array<std::string_view, 9> kNames{
      "HotkeyPressed", "HotkeyReleased", "ToggleRequested", "BearbeitenAngefordert", "BearbeitenAusfuehren",
      "HotkeyAborted", "StopRequested",  "Cancel",          "Shutdown"};
  return kNames[static_cast<std::size_t>(event)];
}

}  // namespace zarvo::hotkey
