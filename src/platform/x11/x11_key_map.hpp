#pragma once
// Windows virtual-key codes and X keysyms, both ways, for the keys the
// program matches or sends.

#include <X11/X.h>

#include <cstdint>
#include <vector>

namespace zarvo::platform {

// Keys X11 knows but Windows codes do not name come as this code.
inline constexpr std::uint16_t kUnnamedVirtualKey = 0xFF;

// Generic modifier codes name both sides; the left one comes first.
std::vector<KeySym> keysyms_for_virtual_key(std::uint16_t vk);
// Sided codes for modifiers; kUnnamedVirtualKey for unknown keys.
std::uint16_t virtual_key_for_keysym(KeySym keysym);

}  // namespace zarvo::platform
