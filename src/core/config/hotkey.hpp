#pragma once
// A key combination as the user writes it ("Ctrl+Win", "Strg+Umschalt+A"):
// modifier words and at most one main key, joined by "+".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo::core {

inline constexpr std::uint8_t kCtrl = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kShift = 4;
inline constexpr std::uint8_t kWin = 8;

struct Hotkey {
  std::uint32_t key = 0;       // Windows virtual-key code; 0: modifiers only
  std::uint8_t modifiers = 0;  // kCtrl | kAlt | kShift | kWin

  bool operator==(const Hotkey&) const = default;
};

std::optional<std::uint8_t> parse_modifier(std::string_view word);
// Fails with hotkey_invalid carrying the input exactly as given.
Result<Hotkey> parse_hotkey(std::string_view text);
std::string format_hotkey(const Hotkey& hotkey);
inline std::string hotkey_to_string(const Hotkey& hotkey) { return format_hotkey(hotkey); }

// The keyboard hook's packed form: modifiers shifted 32 bits left plus the
// key; 0 means no combination.
inline std::uint64_t pack_hotkey(const Hotkey& hotkey) {
  return (static_cast<std::uint64_t>(hotkey.modifiers) << 32) | hotkey.key;
}

}  // namespace zarvo::core
