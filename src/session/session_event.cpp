/*
 * Turns a session event into its log text by using the enum value as an index into a fixed table.
 */
#include "session/session_event.hpp"

#include <array>

namespace zarvo::session {

std::string_view session_event_name(SessionEvent event) {
  // The order must match the enumerators of SessionEvent: Cancel has the value 7 and reads the
  // eighth entry. An enumerator added or moved there needs the same change here, or the log shows
  // a wrong name.
  static constexpr std::array<std::string_view, 9> kNames{"HotkeyPressed",
                                                          "HotkeyReleased",
                                                          "ToggleRequested",
                                                          "BearbeitenAngefordert",
                                                          "BearbeitenAusfuehren",
                                                          "HotkeyAborted",
                                                          "StopRequested",
                                                          "Cancel",
                                                          "Shutdown"};
  return kNames[static_cast<std::size_t>(event)];
}

}  // namespace zarvo::session
