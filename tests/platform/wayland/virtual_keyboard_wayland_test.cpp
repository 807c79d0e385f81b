// The virtual keyboard against a real compositor (headless sway) and a
// Wayland-native GTK text field: what the program types arrives exactly.

#include <gtest/gtest.h>

#include "input/send_input.hpp"
#include "input/typing.hpp"
#include "platform/virtual_keys.hpp"
#include "platform/wayland/virtual_keyboard_key_input.hpp"
#include "platform/wayland_desktop.hpp"

namespace zarvo::platform {
namespace {

using testing::WaylandEntry;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return out;
}

class VirtualKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = testing::connect_compositor();
    ASSERT_NE(connection_, nullptr);
    auto windows = ForeignToplevels::open(connection_, "");
    ASSERT_TRUE(windows.has_value()) << windows.error().message();
    windows_ = std::move(*windows);
    auto keys = VirtualKeyboardKeyInput::open(connection_);
    ASSERT_TRUE(keys.has_value()) << keys.error().message();
    keys_ = std::move(*keys);
  }

  std::shared_ptr<WaylandConnection> connection_;
  std::unique_ptr<ForeignToplevels> windows_;
  std::unique_ptr<VirtualKeyboardKeyInput> keys_;
};

TEST_F(VirtualKeyboardTest, TypesGermanTextWithDashAndEmojiExactly) {
  const WaylandEntry entry("Wayland-Tippziel");
  ASSERT_TRUE(entry.in_front(*windows_));
  const std::string text = "Grüße, Straße – 😀 ok";
  ASSERT_TRUE(input::type_text(*keys_, text).has_value());
  EXPECT_TRUE(entry.shows(text)) << entry.text();
}

// More different characters than the keymap holds at once, with surrogate
// pairs split across the typing batches: the keymap changes mid-text and
// every character still lands in its place.
TEST_F(VirtualKeyboardTest, TypesMoreCharactersThanOneKeymapHoldsInOrder) {
  const WaylandEntry entry("Wayland-Viele-Zeichen", true);
  ASSERT_TRUE(entry.in_front(*windows_));
  std::string text = "Zeile eins\nÄpfel ≠ Birnen\t€ 5\n";
  for (char32_t c = U'\u4E00'; c < U'\u4E00' + 220; ++c) text += utf8(c);
  for (char32_t c = U'\U0001F600'; c < U'\U0001F600' + 40; ++c) text += utf8(c);
  text += "\nEnde";
  ASSERT_TRUE(input::type_text(*keys_, text).has_value());
  EXPECT_TRUE(entry.shows(text)) << entry.text();
}

// XWayland takes no key code above 255 (it clips the keymap there): however
// many different characters a text holds, every key the keymap binds and
// every code it sends stays within 8..255 in XKB's numbering, the keymap
// being bound anew as often as needed.
TEST(VirtualKeyboardKeymap, EveryCodeStaysWhereX11CanCarryIt) {
  VirtualKeyboardKeymap keymap;
  std::u32string text;
  for (char32_t c = U'\u4E00'; c < U'\u4E00' + 900; ++c) text += c;
  std::size_t placed = 0;
  int changes = 0;
  while (placed < text.size()) {
    const auto placement = keymap.place(std::u32string_view(text).substr(placed));
    ASSERT_FALSE(placement.codes.empty());
    for (const std::uint32_t code : placement.codes) EXPECT_LE(code + 8, 255U);
    changes += placement.changed ? 1 : 0;
    placed += placement.codes.size();
    const std::string described = keymap.text();
    for (std::size_t at = described.find("<K"); at != std::string::npos; at = described.find("<K", at + 2))
      EXPECT_LE(std::stoul(described.substr(at + 2)), 255U);
  }
  EXPECT_GE(changes, 4) << "900 characters need several keymaps";
}

// Held modifiers go with this keyboard's keys and nowhere else: Ctrl+A
// selects everything, and once released the next letters type plainly.
TEST_F(VirtualKeyboardTest, ModifiersActOnlyWhileHeld) {
  const WaylandEntry entry("Wayland-Kombination");
  ASSERT_TRUE(entry.in_front(*windows_));
  ASSERT_TRUE(input::type_text(*keys_, "alt").has_value());
  ASSERT_TRUE(entry.shows("alt"));
  const KeyInput select_all[] = {key_down(kVkControl), key_down(0x41), key_up(0x41), key_up(kVkControl)};
  ASSERT_TRUE(input::send_inputs(*keys_, select_all).has_value());
  ASSERT_TRUE(input::type_text(*keys_, "neu a").has_value());
  EXPECT_TRUE(entry.shows("neu a")) << entry.text();
}

}  // namespace
}  // namespace zarvo::platform
