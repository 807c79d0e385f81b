/*
 * Defines one compile-time log target string for its includers to share.
 */
#pragma once

#include <string_view>

namespace zarvo::hotkey {

inline constexpr std::string_view kHotkeyLogTarget = "zarvo_voice_lib::hotkey";

}  // namespace zarvo::hotkey
