#pragma once
// Keysyms, the X Window System's names of keys and characters, which the
// RemoteDesktop portal takes as its keys and an XKB layout lists on its
// keys: the one vocabulary of both.

#include <cstdint>

namespace zarvo::platform {

// The keysym a key of the settings' vocabulary (a Windows virtual-key code)
// stands for; 0 for one without.
std::uint32_t keysym_for_virtual_key(std::uint16_t virtual_key);
// The keysym that types `code_point`.
std::uint32_t keysym_for_character(char32_t code_point);

}  // namespace zarvo::platform
