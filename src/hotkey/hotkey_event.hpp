#pragma once
// What the keyboard hook reports to the hotkey forwarder.

#include <cstdint>
#include <functional>
#include <string_view>

namespace zarvo::hotkey {

enum class HotkeyEvent : std::uint8_t { Pressed, Released, Aborted, Toggled, PromptPressed, PromptReleased };

// The names written into log fields.
std::string_view hotkey_event_name(HotkeyEvent event);

// Where the forwarder hands the hotkeys' events on: the session turns them
// into its own requests. It never blocks.
using HotkeyEventSender = std::function<void(HotkeyEvent)>;

}  // namespace zarvo::hotkey
