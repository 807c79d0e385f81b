// KDE's own global shortcuts against the real service inside KWin
// (scripts/services/with-kwin): the keys held on the desktop's keyboard
// come back as press and release of the bound actions.
#include "platform/freedesktop/kde_global_shortcuts.hpp"

#include "app/desktop_session.hpp"
#include "support/running_shortcuts.hpp"

namespace zarvo::platform {
namespace {

using testing::DesktopKeyboard;

TEST(KdeKeyCodes, ThePortalNotationBecomesQtsKeyCodeAndBack) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"CTRL+ALT+d", 0x04000000 | 0x08000000 | 'D'},
      {"CTRL+SHIFT+LOGO+F9", 0x04000000 | 0x02000000 | 0x10000000 | 0x01000038},
      {"ALT+space", 0x08000000 | 0x20},
      {"CTRL+Super_L", 0x04000000 | 0x01000022},
      {"7", '7'},
  };
  for (const auto& [trigger, code] : cases) {
    EXPECT_EQ(kde_key_code(trigger), code) << trigger;
    EXPECT_EQ(kde_key_text(code), trigger);
  }
  EXPECT_EQ(kde_key_code("HYPER+d"), std::nullopt);
  EXPECT_EQ(kde_key_code("CTRL+ü"), std::nullopt);
}

using RunningShortcuts = testing::RunningShortcuts<KdeGlobalShortcuts>;
using Seen = testing::SeenShortcuts;

TEST(KdeGlobalShortcuts, HeldKeysComeAsPressAndReleaseAndARebindMovesThem) {
  ASSERT_TRUE(testing::in_desktop_session("kwin")) << "Kein KWin: dieser Test läuft unter scripts/services/with-kwin";
  ASSERT_TRUE(kde_offers_global_shortcuts());
  RunningShortcuts running({{"diktat", "Diktat", "CTRL+ALT+d"}, {"bearbeiten", "Bearbeiten", "CTRL+ALT+e"}});
  ASSERT_TRUE(testing::eventually([&] { return running.installed(); }));
  const DesktopKeyboard keys;
  ASSERT_TRUE(keys.press({testing::kKeyCtrl, testing::kKeyAlt, testing::kKeyD}));
  ASSERT_TRUE(testing::eventually([&] { return running.seen() == Seen{{"diktat", true}}; })) << running.seen().size();
  ASSERT_TRUE(keys.release({testing::kKeyCtrl, testing::kKeyAlt, testing::kKeyD}));
  ASSERT_TRUE(testing::eventually([&] { return running.seen() == Seen{{"diktat", true}, {"diktat", false}}; }));

  // The dictation key moves to Ctrl+Alt+E; the edit key is gone.
  running.shortcuts().rebind({{"diktat", "Diktat", "CTRL+ALT+e"}});
  ASSERT_TRUE(testing::eventually([&] {
    (void)keys.tap({testing::kKeyCtrl, testing::kKeyAlt, testing::kKeyE});
    return running.seen().size() >= 4;
  }));
  EXPECT_EQ(running.seen()[2], (std::pair<std::string, bool>{"diktat", true}));
  EXPECT_FALSE(running.ended());

  // KDE keeps the last keys of each action for the next start of the
  // program, as the user's own: the desktop's later scenarios expect
  // Ctrl+Alt+D and Ctrl+Alt+E, so both go back before the test ends.
  running.shortcuts().rebind({{"diktat", "Diktat", "CTRL+ALT+d"}, {"bearbeiten", "Bearbeiten", "CTRL+ALT+e"}});
  const auto seen = running.seen().size();
  EXPECT_TRUE(testing::eventually([&] {
    (void)keys.tap({testing::kKeyCtrl, testing::kKeyAlt, testing::kKeyD});
    return running.seen().size() > seen;
  }));
}

TEST(KdeGlobalShortcuts, ADictationKeyOfModifiersOnlyFailsTheRunWithWhatToDo) {
  ASSERT_TRUE(testing::in_desktop_session("kwin")) << "Kein KWin: dieser Test läuft unter scripts/services/with-kwin";
  RunningShortcuts running({{"diktat", "Diktat", "CTRL+Super_L"}});
  ASSERT_TRUE(testing::eventually([&] { return running.ended(); }));
  ASSERT_TRUE(running.result() && !*running.result());
  EXPECT_EQ(running.result()->error().detail(),
            "KDE Plasma meldet keine Tastenkombination aus Umschalttasten allein (CTRL+Super_L); mit einer "
            "Haupttaste, etwa Strg+Alt+D, geht die Diktattaste ab dem nächsten Start über KDE");
  EXPECT_FALSE(running.installed());
}

}  // namespace
}  // namespace zarvo::platform
