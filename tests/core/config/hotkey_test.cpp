/*
 * Feeds texts to the hotkey parser and compares key code, modifier bits and the display text that
 * format_hotkey builds from them. An accepted text goes round again: its display text has to parse
 * to the same combination. A refused text has to stand in the error message as it was typed.
 */
#include "core/config/hotkey.hpp"

#include <gtest/gtest.h>

namespace zarvo::core {
namespace {

struct Parsed {
  std::string_view text;
  std::uint32_t key;
  std::uint8_t modifiers;
  std::string_view display;
};

TEST(ParseHotkey, AcceptedTexts) {
  // Case, spaces and empty parts do not matter, and German and English words mix. Key 0 stands for
  // a combination of modifiers alone, which needs two different ones. Function keys count up from
  // 0x70, so F24 is 0x70 + 23 = 0x87, and F01 is shown as F1.
  const Parsed cases[] = {
      {"strg + umschalt + a", 0x41, kCtrl | kShift, "Ctrl+Shift+A"},
      {" STRG+Umschalt+A ", 0x41, kCtrl | kShift, "Ctrl+Shift+A"},
      {"Ctrl+Win", 0, kCtrl | kWin, "Ctrl+Win"},
      {"win+control", 0, kCtrl | kWin, "Ctrl+Win"},
      {"A", 0x41, 0, "A"},
      {"Ctrl++A", 0x41, kCtrl, "Ctrl+A"},
      {"Alt+7", 0x37, kAlt, "Alt+7"},
      {"F24", 0x87, 0, "F24"},
      {"Shift+F01", 0x70, kShift, "Shift+F1"},
      {"f", 0x46, 0, "F"},
      {"Escape", 0x1B, 0, "Esc"},
      {"ctrl+esc", 0x1B, kCtrl, "Ctrl+Esc"},
      {"Return", 0x0D, 0, "Enter"},
      {"Del", 0x2E, 0, "Delete"},
      {"Ctrl+Alt+Shift+Cmd+PageDown", 0x22, kCtrl | kAlt | kShift | kWin, "Ctrl+Alt+Shift+Win+PageDown"},
      {"capslock", 0x14, 0, "CapsLock"},
      {"Windows+Space", 0x20, kWin, "Win+Space"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_hotkey(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(format_hotkey(*parsed), c.display) << c.text;
    // The display text reads back to the same combination.
    EXPECT_EQ(parse_hotkey(format_hotkey(*parsed)).value(), *parsed) << c.text;
  }
}

TEST(ParseHotkey, RefusedTextsCarryTheInputUnchanged) {
  // Refused are a lone or repeated modifier, a second key, a key before its modifier, an unknown
  // word and function keys outside F1 to F24.
  const std::string_view cases[] = {
      "",   "   ", "+",        "Ctrl",   "Win+Win",    "Ctrl+Ctrl+A", "Super+Meta", "Ctrl+Ä",
      "F0", "F25", "Ctrl+A+B", "A+Ctrl", "Ctrl+Hyper", " Ctrl + ?",   "Ctrl+F1x",   "Ctrl+F100",
  };
  for (const auto text : cases) {
    const auto parsed = parse_hotkey(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::hotkey_invalid);
    EXPECT_EQ(parsed.error().message(), "Die Tastenkombination „" + std::string(text) + "“ ist ungültig.");
  }
}

TEST(ParseHotkey, ModifierWords) {
  EXPECT_EQ(parse_modifier("sTrG"), kCtrl);
  EXPECT_EQ(parse_modifier("UMSCHALT"), kShift);
  EXPECT_EQ(parse_modifier("super"), kWin);
  EXPECT_EQ(parse_modifier(""), std::nullopt);
  EXPECT_EQ(parse_modifier("AltGr"), std::nullopt);
}

TEST(FormatHotkey, UnknownCodesAsVirtualKeyNumbers) {
  EXPECT_EQ(format_hotkey({0x5D, kCtrl}), "Ctrl+VK_0x5D");
  EXPECT_EQ(format_hotkey({0x07, 0}), "VK_0x07");
  // The modifiers go above the lower 32 bits that hold the key: kCtrl and kShift together are 5,
  // so Ctrl+Shift+A packs to 5 * 2^32 + 0x41.
  EXPECT_EQ(pack_hotkey({0x41, kCtrl | kShift}), (std::uint64_t{5} << 32) | 0x41);
}

}  // namespace
}  // namespace zarvo::core
