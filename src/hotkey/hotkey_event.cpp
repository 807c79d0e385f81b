/*
 * Maps each event to its log name by using the enum value as index, so the names must keep the
 * enum's order.
 */
#include "hotkey/hotkey_event.hpp"

#include <array>

namespace zarvo::hotkey {

std::string_view hotkey_event_name(HotkeyEvent event) {
  static constexpr std::array<std::string_view, 6> kNames{"Pressed", "Released",      "Aborted",
                                                          "Toggled", "PromptPressed", "PromptReleased"};
  return kNames[static_cast<std::size_t>(event)];
}

}  // namespace zarvo::hotkey
