/*
 * Converts key combinations between the user's text and the pair of key code and modifier mask.
 * Parsing splits at "+", reads each part but the last as a modifier, and tries the last as a
 * modifier before it looks for a main key. Formatting goes the other way and writes one canonical
 * spelling, so German or alternative words come back as the English ones. Both directions share
 * the table of named keys, while the tables of modifier words differ.
 */
#include "core/config/hotkey.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/text.hpp"

namespace zarvo::core {
namespace {

struct ModifierWord {
  std::string_view word;
  std::uint8_t bit;
};

// Several words may share a bit. They stand in upper case because parse_modifier upper-cases its
// input before comparing.
constexpr std::array<ModifierWord, 11> kModifierWords{{
    {"CTRL", kCtrl},
    {"STRG", kCtrl},
    {"CONTROL", kCtrl},
    {"ALT", kAlt},
    {"SHIFT", kShift},
    {"UMSCHALT", kShift},
    {"WIN", kWin},
    {"WINDOWS", kWin},
    {"CMD", kWin},
    {"META", kWin},
    {"SUPER", kWin},
}};

struct NamedKey {
  std::string_view name;  // upper case, as accepted
  std::uint32_t code;
  std::string_view display;
};

// Aliases with the same code carry the same display name, so it does not matter which of them
// key_display finds first.
constexpr std::array<NamedKey, 20> kNamedKeys{{
    {"BACKSPACE", 0x08, "Backspace"},
    {"TAB", 0x09, "Tab"},
    {"ENTER", 0x0D, "Enter"},
    {"RETURN", 0x0D, "Enter"},
    {"PAUSE", 0x13, "Pause"},
    {"CAPSLOCK", 0x14, "CapsLock"},
    {"ESC", 0x1B, "Esc"},
    {"ESCAPE", 0x1B, "Esc"},
    {"SPACE", 0x20, "Space"},
    {"PAGEUP", 0x21, "PageUp"},
    {"PAGEDOWN", 0x22, "PageDown"},
    {"END", 0x23, "End"},
    {"HOME", 0x24, "Home"},
    {"LEFT", 0x25, "Left"},
    {"UP", 0x26, "Up"},
    {"RIGHT", 0x27, "Right"},
    {"DOWN", 0x28, "Down"},
    {"INSERT", 0x2D, "Insert"},
    {"DEL", 0x2E, "Delete"},
    {"DELETE", 0x2E, "Delete"},
}};

// The codes of F1 to F24 are contiguous, 0x70 to 0x87, which lets both directions compute them
// instead of listing them.
constexpr std::uint32_t kF1 = 0x70;

// Expects an upper-case name. A lone "F" is too short here and has already been taken as a letter
// by key_code.
std::optional<std::uint32_t> function_key(std::string_view name) {
  if (name.size() < 2 || name[0] != 'F') return std::nullopt;
  const std::string_view digits = name.substr(1);
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // Leading zeros are allowed, so skip them before converting.
  const auto first = digits.find_first_not_of('0');
  // Only zeros, as in "F00", name no key. At most two significant digits remain, so the conversion
  // below cannot overflow.
  if (first == std::string_view::npos || digits.size() - first > 2) return std::nullopt;
  unsigned number = 0;
  std::from_chars(digits.data() + first, digits.data() + digits.size(), number);
  if (number < 1 || number > 24) return std::nullopt;
  // "F05" gives number 5 and so 0x70 - 1 + 5 = 0x74.
  return kF1 - 1 + number;
}

std::optional<std::uint32_t> key_code(std::string_view part) {
  const std::string name = text::ascii_uppercase(part);
  if (name.size() == 1) {
    const char c = name[0];
    // For letters and digits the Windows virtual-key code equals the upper-case ASCII code, so "a"
    // gives 0x41.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint32_t>(c);
    return std::nullopt;
  }
  if (auto code = function_key(name)) return code;
  for (const auto& key : kNamedKeys)
    if (key.name == name) return key.code;
  return std::nullopt;
}

int modifier_count(std::uint8_t mask) { return __builtin_popcount(mask); }

std::string key_display(std::uint32_t code) {
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
  if (code >= kF1 && code < kF1 + 24) return "F" + std::to_string(code - kF1 + 1);
  for (const auto& key : kNamedKeys)
    if (key.code == code) return std::string(key.display);
  char buffer[24];
  // Codes without a name are shown in hexadecimal; the longest text, with eight digits, fits the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "VK_0x%02X", code);
  return buffer;
}

}  // namespace

std::optional<std::uint8_t> parse_modifier(std::string_view word) {
  const std::string upper = text::ascii_uppercase(word);
  for (const auto& entry : kModifierWords)
    if (entry.word == upper) return entry.bit;
  return std::nullopt;
}

Result<Hotkey> parse_hotkey(std::string_view input) {
  const auto invalid = [&] { return fail(AppError(ErrorKind::hotkey_invalid, std::string(input))); };
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto plus = input.find('+', start);
    // When no further "+" follows, npos as the count takes the rest of the input.
    const auto part = text::trim(input.substr(start, plus == std::string_view::npos ? plus : plus - start));
    // Blank parts are dropped, so "Ctrl + + A" reads like "Ctrl+A".
    if (!part.empty()) parts.push_back(part);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (parts.empty()) return invalid();

  std::uint8_t mask = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto bit = parse_modifier(parts[i]);
    // A repeated modifier is refused even under another word: "Ctrl+Strg+A" sets the same bit
    // twice.
    if (!bit || (mask & *bit)) return invalid();
    mask |= *bit;
  }
  const std::string_view last = parts.back();
  if (const auto bit = parse_modifier(last)) {
    // A combination of modifiers alone needs at least two of them: "Ctrl+Win" gives key 0 and mask
    // 1 | 8 = 9, while "Win" alone fails. A main key needs no modifier.
    if ((mask & *bit) || modifier_count(mask | *bit) < 2) return invalid();
    return Hotkey{0, static_cast<std::uint8_t>(mask | *bit)};
  }
  const auto code = key_code(last);
  if (!code) return invalid();
  return Hotkey{*code, mask};
}

std::string format_hotkey(const Hotkey& hotkey) {
  // This order fixes the output whatever order the user typed: "Umschalt+Strg+a" comes back as
  // "Ctrl+Shift+A".
  static constexpr std::array<ModifierWord, 4> kNames{
      {{"Ctrl", kCtrl}, {"Alt", kAlt}, {"Shift", kShift}, {"Win", kWin}}};
  std::string out;
  for (const auto& name : kNames) {
    if (!(hotkey.modifiers & name.bit)) continue;
    if (!out.empty()) out += '+';
    out += name.word;
  }
  if (hotkey.key == 0) return out;
  if (!out.empty()) out += '+';
  return out + key_display(hotkey.key);
}

}  // namespace zarvo::core
