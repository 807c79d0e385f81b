#pragma once
// What the keyboard hook reports to the hotkey forwarder.

#include <cstdint>
#include <string_view>

namespace zarvo::hotkey {

enum class HotkeyEvent : std::uint8_t { Pressed, Released, Aborted, Toggled, PromptPressed, PromptReleased };

// The names written into log fields.
std::string_view hotkey_event_name(HotkeyEvent event);

}  // namespace zarvo::hotkey
