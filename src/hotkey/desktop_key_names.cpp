/*
 * Writes a hotkey as the text a Linux desktop expects. Both notations share combo_text and differ
 * only in the column of the modifier table it reads, chosen by a member pointer. The main key goes
 * through xkb_key_name, and a key without a name makes the whole text empty.
 */
#include "hotkey/desktop_key_names.hpp"

#include <array>
#include <string_view>

namespace zarvo::hotkey {
namespace {

struct KeyName {
  std::uint32_t virtual_key;
  std::string_view xkb;
};

constexpr std::array<KeyName, 17> kKeyNames{{
    {0x08, "BackSpace"},
    {0x09, "Tab"},
    {0x0D, "Return"},
    {0x13, "Pause"},
    {0x14, "Caps_Lock"},
    {0x1B, "Escape"},
    {0x20, "space"},
    {0x21, "Prior"},
    {0x22, "Next"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x2D, "Insert"},
    {0x2E, "Delete"},
}};

struct ModifierNames {
  std::uint8_t bit;
  std::string_view portal;
  std::string_view sway;
  std::string_view left_key;  // the modifier as a key of its own
};

// In the order the settings write them.
constexpr std::array<ModifierNames, 4> kModifiers{{
    {core::kCtrl, "CTRL", "Ctrl", "Control_L"},
    {core::kAlt, "ALT", "Mod1", "Alt_L"},
    {core::kShift, "SHIFT", "Shift", "Shift_L"},
    {core::kWin, "LOGO", "Mod4", "Super_L"},
}};

std::string combo_text(const core::Hotkey& hotkey, std::string_view ModifierNames::*word) {
  std::string key;
  std::uint8_t modifiers = hotkey.modifiers;
  if (hotkey.key != 0) {
    const auto name = xkb_key_name(hotkey.key);
    if (!name) return {};
    key = *name;
  } else {
    // Searches backwards, so the last modifier in table order becomes the key. Its bit is then
    // cleared, or it would be written twice: Ctrl with Win gives "CTRL+Super_L", not
    // "CTRL+LOGO+Super_L".
    for (auto last = kModifiers.rbegin(); last != kModifiers.rend(); ++last) {
      if ((modifiers & last->bit) == 0) continue;
      key = last->left_key;
      modifiers &= static_cast<std::uint8_t>(~last->bit);
      break;
    }
  }
  std::string text;
  for (const auto& modifier : kModifiers) {
    if ((modifiers & modifier.bit) != 0) text.append(modifier.*word).push_back('+');
  }
  return text + key;
}

}  // namespace

std::optional<std::string> xkb_key_name(std::uint32_t virtual_key) {
  if (virtual_key >= '0' && virtual_key <= '9') return std::string(1, static_cast<char>(virtual_key));
  // XKB names the unshifted letter in lower case; "D" would be a different keysym.
  if (virtual_key >= 'A' && virtual_key <= 'Z') return std::string(1, static_cast<char>(virtual_key - 'A' + 'a'));
  // Covers F1 to F24: 0x70 - 0x6F is 1 and 0x87 - 0x6F is 24.
  if (virtual_key >= 0x70 && virtual_key <= 0x87) return "F" + std::to_string(virtual_key - 0x6F);
  for (const auto& named : kKeyNames) {
    if (named.virtual_key == virtual_key) return std::string(named.xkb);
  }
  return std::nullopt;
}

std::string portal_trigger(const core::Hotkey& hotkey) { return combo_text(hotkey, &ModifierNames::portal); }

std::string sway_combo(const core::Hotkey& hotkey) { return combo_text(hotkey, &ModifierNames::sway); }

}  // namespace zarvo::hotkey
