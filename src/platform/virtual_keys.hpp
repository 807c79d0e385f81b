#pragma once
// The Windows virtual-key codes of the modifier keys, in which the
// platform's key events and synthetic input speak.

#include <cstdint>

namespace zarvo::platform {

inline constexpr std::uint16_t kVkShift = 0x10;
inline constexpr std::uint16_t kVkControl = 0x11;
inline constexpr std::uint16_t kVkMenu = 0x12;  // Alt
inline constexpr std::uint16_t kVkLeftWin = 0x5B;

}  // namespace zarvo::platform
