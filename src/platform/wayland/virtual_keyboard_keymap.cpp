/*
 * Builds and keeps the keymap of the virtual keyboard. Evdev codes 1 to 247 fall into two sets
 * that never overlap: fixed keys from the table, looked up by virtual-key code, and the remaining
 * codes, which carry one character apiece and can be rebound. Placing a text looks up or binds its
 * characters and stamps their codes with a running use count, which decides what is replaced next.
 * The text form is built from the current bindings, so it has to be taken again after a placement
 * reports a change.
 */
#include "platform/wayland/virtual_keyboard_keymap.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <array>

namespace zarvo::platform {
namespace {

// XKB key codes are evdev codes plus 8; X11 programs take none above 255.
constexpr std::uint32_t kXkbOffset = 8;
constexpr std::uint32_t kLastEvdevCode = 255 - kXkbOffset;

// Modifier masks of the keymap's real modifiers, in XKB's order.
constexpr std::uint32_t kShift = 1u << 0;
// Bit 1 is XKB's Lock modifier, which this keymap leaves out.
constexpr std::uint32_t kControl = 1u << 2;
constexpr std::uint32_t kMod1 = 1u << 3;  // Alt
constexpr std::uint32_t kMod4 = 1u << 6;  // Super

// One row per virtual-key code. Rows may share an evdev code, as 0x10 and 0xA0 share 42, so code
// that walks the table by key must skip repeats. A nonzero modifier mask is reported to the sender
// and also puts the key into the keymap's modifier map, so both agree.
struct NamedKey {
  std::uint16_t virtual_key;
  std::uint32_t code;
  std::string_view keysym;
  std::string_view shifted;  // empty: one level
  std::uint32_t modifiers = 0;
};

// The keys of the virtual-key codes the program sends, on their US places.
constexpr auto kNamedKeys = std::to_array<NamedKey>({
    {0x08, 14, "BackSpace", ""},
    {0x09, 15, "Tab", ""},
    {0x0D, 28, "Return", ""},
    {0x10, 42, "Shift_L", "", kShift},
    {0xA0, 42, "Shift_L", "", kShift},
    {0xA1, 54, "Shift_R", "", kShift},
    {0x11, 29, "Control_L", "", kControl},
    {0xA2, 29, "Control_L", "", kControl},
    {0xA3, 97, "Control_R", "", kControl},
    {0x12, 56, "Alt_L", "", kMod1},
    {0xA4, 56, "Alt_L", "", kMod1},
    {0xA5, 100, "Alt_R", "", kMod1},
    {0x5B, 125, "Super_L", "", kMod4},
    {0x5C, 126, "Super_R", "", kMod4},
    {0x13, 119, "Pause", ""},
    {0x14, 58, "Caps_Lock", ""},  // no lock action: the keyboard's own letters stay as they are
    {0x1B, 1, "Escape", ""},
    {0x20, 57, "space", ""},
    {0x21, 104, "Prior", ""},
    {0x22, 109, "Next", ""},
    {0x23, 107, "End", ""},
    {0x24, 102, "Home", ""},
    {0x25, 105, "Left", ""},
    {0x26, 103, "Up", ""},
    {0x27, 106, "Right", ""},
    {0x28, 108, "Down", ""},
    {0x2D, 110, "Insert", ""},
    {0x2E, 111, "Delete", ""},
    {0x30, 11, "0", ""},
    {0x31, 2, "1", ""},
    {0x32, 3, "2", ""},
    {0x33, 4, "3", ""},
    {0x34, 5, "4", ""},
    {0x35, 6, "5", ""},
    {0x36, 7, "6", ""},
    {0x37, 8, "7", ""},
    {0x38, 9, "8", ""},
    {0x39, 10, "9", ""},
    {0x41, 30, "a", "A"},
    {0x42, 48, "b", "B"},
    {0x43, 46, "c", "C"},
    {0x44, 32, "d", "D"},
    {0x45, 18, "e", "E"},
    {0x46, 33, "f", "F"},
    {0x47, 34, "g", "G"},
    {0x48, 35, "h", "H"},
    {0x49, 23, "i", "I"},
    {0x4A, 36, "j", "J"},
    {0x4B, 37, "k", "K"},
    {0x4C, 38, "l", "L"},
    {0x4D, 50, "m", "M"},
    {0x4E, 49, "n", "N"},
    {0x4F, 24, "o", "O"},
    {0x50, 25, "p", "P"},
    {0x51, 16, "q", "Q"},
    {0x52, 19, "r", "R"},
    {0x53, 31, "s", "S"},
    {0x54, 20, "t", "T"},
    {0x55, 22, "u", "U"},
    {0x56, 47, "v", "V"},
    {0x57, 17, "w", "W"},
    {0x58, 45, "x", "X"},
    {0x59, 21, "y", "Y"},
    {0x5A, 44, "z", "Z"},
    {0x70, 59, "F1", ""},
    {0x71, 60, "F2", ""},
    {0x72, 61, "F3", ""},
    {0x73, 62, "F4", ""},
    {0x74, 63, "F5", ""},
    {0x75, 64, "F6", ""},
    {0x76, 65, "F7", ""},
    {0x77, 66, "F8", ""},
    {0x78, 67, "F9", ""},
    {0x79, 68, "F10", ""},
    {0x7A, 87, "F11", ""},
    {0x7B, 88, "F12", ""},
    {0x7C, 183, "F13", ""},
    {0x7D, 184, "F14", ""},
    {0x7E, 185, "F15", ""},
    {0x7F, 186, "F16", ""},
    {0x80, 187, "F17", ""},
    {0x81, 188, "F18", ""},
    {0x82, 189, "F19", ""},
    {0x83, 190, "F20", ""},
    {0x84, 191, "F21", ""},
    {0x85, 192, "F22", ""},
    {0x86, 193, "F23", ""},
    {0x87, 194, "F24", ""},
});

// Bound from the start, so most texts type without a change of the keymap:
// ASCII, and what German texts hold besides.
constexpr std::u32string_view kFirstCharacters = U"\n\täöüÄÖÜß€„“”‚‘’–—…«»°§·";

// Keeps the codes of the table out of the rebindable set; a code in both would be defined twice in
// the keymap.
bool is_named_code(std::uint32_t code) {
  return std::ranges::find(kNamedKeys, code, &NamedKey::code) != kNamedKeys.end();
}

// For example U+00E4 gives "U00E4" and U+1F600 gives "U1F600"; four digits are the minimum, not a
// limit.
std::string keysym_of(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r': return "Return";
    case U'\t': return "Tab";
    case U'\b': return "BackSpace";
    default: break;
  }
  // XKB reads Uxxxx as the keysym of that character (Latin-1 ones as their
  // own values).
  return fmt::format("U{:04X}", static_cast<std::uint32_t>(c));
}

// Evdev code 30 becomes <K38>. The highest, 247, gives K255, which still fits the four characters
// an XKB key name may have in X11.
std::string key_name(std::uint32_t code) { return fmt::format("<K{}>", code + kXkbOffset); }

}  // namespace

VirtualKeyboardKeymap::VirtualKeyboardKeymap() {
  // The table takes 85 distinct codes, which leaves 162 for characters. They are stored in
  // ascending order, starting with 12 and 13, since 1 to 11 are named keys.
  for (std::uint32_t code = 1; code <= kLastEvdevCode; ++code) {
    if (!is_named_code(code)) characters_.push_back({code});
  }
  std::u32string first;
  for (char32_t c = 0x20; c < 0x7F; ++c) first.push_back(c);
  first += kFirstCharacters;
  // The 95 printable ASCII characters and the 24 others fill 119 of the 162 codes; the rest keep
  // character 0. Space lands on code 12 and "!" on 13.
  for (std::size_t i = 0; i < first.size() && i < characters_.size(); ++i) characters_[i].character = first[i];
}

// Backspace counts as typable beside line breaks and tab. Refusing U+0000 matters to place(): 0
// marks an unbound code, so a search for it would match one. Surrogates are refused because they
// are no characters by themselves.
bool VirtualKeyboardKeymap::typable(char32_t c) {
  if (c == U'\n' || c == U'\r' || c == U'\t' || c == U'\b') return true;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// For 0x56 this gives code 47 with no modifier, for 0x11 code 29 with mask 4. Without a row the
// result is empty, and the sender stops its batch there.
std::optional<VirtualKey> VirtualKeyboardKeymap::key_for(std::uint16_t virtual_key) const {
  const auto found = std::ranges::find(kNamedKeys, virtual_key, &NamedKey::virtual_key);
  if (found == kNamedKeys.end()) return std::nullopt;
  return VirtualKey{found->code, found->modifiers};
}

VirtualKeyboardKeymap::Placement VirtualKeyboardKeymap::place(std::u32string_view text) {
  Placement placement;
  // Stamps above this value were given during this call, which tells codes already placed in this
  // text from those free to rebind.
  const std::uint64_t round_start = uses_;
  for (const char32_t c : text) {
    if (!typable(c)) break;
    // A carriage return types as Return, like a line feed.
    const char32_t wanted = c == U'\r' ? U'\n' : c;
    auto found = std::ranges::find(characters_, wanted, &CharacterCode::character);
    if (found == characters_.end()) {
      // The smallest stamp marks the code unused longest. Codes never typed still stand at 0, and
      // among equals the lowest code is taken.
      found = std::ranges::min_element(characters_, {}, &CharacterCode::last_use);
      // Every code already serves a character of this keymap.
      if (found->last_use > round_start) break;
      // Rebinding a code stamped in this call would change a character already placed. With 163
      // different characters, the first 162 get codes and the call stops; the caller sends those
      // and places the last one in a new call, where all the codes may be rebound again.
      found->character = wanted;
      placement.changed = true;
    }
    // Known characters are stamped too, so frequent ones stay bound. From a count of 10, "aba"
    // stamps a with 11, b with 12 and a again with 13.
    found->last_use = ++uses_;
    placement.codes.push_back(found->code);
  }
  return placement;
}

std::string VirtualKeyboardKeymap::text() const {
  std::string keycodes;
  std::string symbols;
  // Adds the code and its symbols together, as the symbols refer to the name declared in the
  // keycodes. Code 30 yields "<K38> = 38;" and a TWO_LEVEL key with [ a, A ].
  const auto add = [&](std::uint32_t code, std::string_view type, std::string_view levels) {
    keycodes += fmt::format("  {} = {};\n", key_name(code), code + kXkbOffset);
    symbols += fmt::format("  key {} {{ type = \"{}\", symbols[Group1] = [ {} ] }};\n", key_name(code), type, levels);
  };
  std::vector<std::uint32_t> named;
  for (const auto& key : kNamedKeys) {
    if (std::ranges::find(named, key.code) != named.end()) continue;
    named.push_back(key.code);
    if (key.shifted.empty()) {
      add(key.code, "ONE_LEVEL", key.keysym);
    } else {
      add(key.code, "TWO_LEVEL", fmt::format("{}, {}", key.keysym, key.shifted));
    }
  }
  for (const auto& entry : characters_) {
    // Unbound codes are left out altogether; place() reports a change when one gets its character,
    // so the keymap is sent again.
    if (entry.character != 0) add(entry.code, "ONE_LEVEL", keysym_of(entry.character));
  }
  std::string modifier_maps;
  for (const auto& [name, mask] : std::to_array<std::pair<std::string_view, std::uint32_t>>(
           {{"Shift", kShift}, {"Control", kControl}, {"Mod1", kMod1}, {"Mod4", kMod4}})) {
    std::string keys;
    for (const auto& key : kNamedKeys) {
      // The closing bracket in a key name keeps this search exact: <K5> is not found inside <K50>.
      // Shift gets <K50>, <K62>, with the second row for code 42 skipped.
      if (key.modifiers != mask || keys.find(key_name(key.code)) != std::string::npos) continue;
      keys += (keys.empty() ? "" : ", ") + key_name(key.code);
    }
    modifier_maps += fmt::format("  modifier_map {} {{ {} }};\n", name, keys);
  }
  // Doubled braces come out as single ones. ONE_LEVEL ignores modifiers, so a character key gives
  // the same symbol while Shift is down; TWO_LEVEL lets Shift choose the capital.
  return fmt::format(
      "xkb_keymap {{\n"
      "xkb_keycodes \"zarvo\" {{\n  minimum = 8;\n  maximum = 255;\n{}}};\n"
      "xkb_types \"zarvo\" {{\n"
      "  type \"ONE_LEVEL\" {{ modifiers = none; level_name[Level1] = \"Any\"; }};\n"
      "  type \"TWO_LEVEL\" {{ modifiers = Shift; map[Shift] = Level2; level_name[Level1] = \"Base\"; "
      "level_name[Level2] = \"Shift\"; }};\n"
      "}};\n"
      "xkb_compatibility \"zarvo\" {{\n"
      "  interpret Shift_L {{ action = SetMods(modifiers = Shift); }};\n"
      "  interpret Shift_R {{ action = SetMods(modifiers = Shift); }};\n"
      "  interpret Control_L {{ action = SetMods(modifiers = Control); }};\n"
      "  interpret Control_R {{ action = SetMods(modifiers = Control); }};\n"
      "  interpret Alt_L {{ action = SetMods(modifiers = Mod1); }};\n"
      "  interpret Alt_R {{ action = SetMods(modifiers = Mod1); }};\n"
      "  interpret Super_L {{ action = SetMods(modifiers = Mod4); }};\n"
      "  interpret Super_R {{ action = SetMods(modifiers = Mod4); }};\n"
      "}};\n"
      "xkb_symbols \"zarvo\" {{\n{}{}}};\n"
      "}};\n",
      keycodes, symbols, modifier_maps);
}

}  // namespace zarvo::platform
