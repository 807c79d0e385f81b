/*
 * Translates parsed hotkeys into the trigger text of the desktop portal and the combination text
 * of Sway, and checks both from one table, along with the XKB key names.
 */
#include "hotkey/desktop_key_names.hpp"

#include <gtest/gtest.h>

namespace zarvo::hotkey {
namespace {

core::Hotkey parsed(std::string_view text) { return core::parse_hotkey(text).value(); }

TEST(DesktopKeyNames, EachCombinationHasThePortalsAndSwaysNotation) {
  const struct {
    const char* settings;
    const char* portal;
    const char* sway;
  } cases[] = {
      {"Ctrl+Alt+D", "CTRL+ALT+d", "Ctrl+Mod1+d"},
      {"Win+Shift+F9", "SHIFT+LOGO+F9", "Shift+Mod4+F9"},
      {"Strg+Umschalt+7", "CTRL+SHIFT+7", "Ctrl+Shift+7"},
      {"Ctrl+Space", "CTRL+space", "Ctrl+space"},
      {"F24", "F24", "F24"},
      {"Alt+PageDown", "ALT+Next", "Mod1+Next"},
      {"Ctrl+Esc", "CTRL+Escape", "Ctrl+Escape"},
      {"Ctrl+Enter", "CTRL+Return", "Ctrl+Return"},
      {"Ctrl+Backspace", "CTRL+BackSpace", "Ctrl+BackSpace"},
      // Modifiers only: the desktops bind the last one as a key of its own.
      {"Ctrl+Win", "CTRL+Super_L", "Ctrl+Super_L"},
      {"Ctrl+Shift+Win", "CTRL+SHIFT+Super_L", "Ctrl+Shift+Super_L"},
      {"Ctrl+Alt+Win", "CTRL+ALT+Super_L", "Ctrl+Mod1+Super_L"},
      {"Ctrl+Shift", "CTRL+Shift_L", "Ctrl+Shift_L"},
  };
  for (const auto& c : cases) {
    // Modifiers come out in a fixed order whatever the settings say: Win+Shift+F9 becomes
    // SHIFT+LOGO+F9, with Shift first.
    EXPECT_EQ(portal_trigger(parsed(c.settings)), c.portal) << c.settings;
    EXPECT_EQ(sway_combo(parsed(c.settings)), c.sway) << c.settings;
  }
}

TEST(DesktopKeyNames, AKeyWithoutAnXkbNameGivesNoNotation) {
  // Without a key name the whole notation is empty; the modifiers are not given alone.
  EXPECT_EQ(xkb_key_name(0x5D), std::nullopt);
  EXPECT_EQ(portal_trigger({0x5D, core::kCtrl}), "");
  EXPECT_EQ(sway_combo({0x5D, core::kCtrl}), "");
  // Letters are named in lower case, and 0x70 starts the function keys, so F24 is 0x87.
  EXPECT_EQ(xkb_key_name('Q'), "q");
  EXPECT_EQ(xkb_key_name(0x70), "F1");
}

}  // namespace
}  // namespace zarvo::hotkey
