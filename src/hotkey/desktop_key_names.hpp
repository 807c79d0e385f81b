#pragma once
// A combination of the settings in the notations of the Linux desktops that
// bind keys themselves: the GlobalShortcuts portal's trigger and sway's
// bindsym. Both name the main key by its XKB key name.

#include <optional>
#include <string>

#include "core/config/hotkey.hpp"

namespace zarvo::hotkey {

// The XKB name of a main key ("d", "F9", "space"); none for a key the
// settings cannot name.
std::optional<std::string> xkb_key_name(std::uint32_t virtual_key);

// The portal's notation: "CTRL+ALT+d". A combination of modifiers only is
// bound as its last modifier's left key held with the others
// ("CTRL+Super_L"), since the desktops bind a key, not a set of modifiers.
// Empty when the main key has no XKB name.
std::string portal_trigger(const core::Hotkey& hotkey);

// sway's notation: "Ctrl+Mod1+d", the same way for modifiers only
// ("Ctrl+Super_L"). Empty when the main key has no XKB name.
std::string sway_combo(const core::Hotkey& hotkey);

}  // namespace zarvo::hotkey
