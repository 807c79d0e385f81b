// KDE's own global shortcuts against the real service inside KWin
// (scripts/services/with-kwin): the keys held on the desktop's keyboard
// come back as press and release of the bound actions.
#include "platform/freedesktop/kde_global_shortcuts.hpp"

#include <atomic>
#include <mutex>
#include <thread>

#include "app/desktop_session.hpp"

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

// run() on a thread of its own, as the hotkey thread runs it.
class RunningShortcuts {
 public:
  explicit RunningShortcuts(std::vector<ShortcutBinding> bindings)
      : thread_([this, bindings] {
          result_ = shortcuts_.run(
              bindings,
              [this](std::string_view id, bool active) {
                std::lock_guard lock(mutex_);
                seen_.emplace_back(std::string(id), active);
              },
              [this] { installed_ = true; });
          ended_ = true;
        }) {}
  ~RunningShortcuts() {
    shortcuts_.stop();
    thread_.join();
  }
  KdeGlobalShortcuts& shortcuts() { return shortcuts_; }
  bool installed() const { return installed_; }
  bool ended() const { return ended_; }
  const std::optional<Result<void>>& result() const { return result_; }
  std::vector<std::pair<std::string, bool>> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  KdeGlobalShortcuts shortcuts_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, bool>> seen_;
  std::atomic<bool> installed_{false};
  std::atomic<bool> ended_{false};
  std::optional<Result<void>> result_;
  std::thread thread_;
};

using Seen = std::vector<std::pair<std::string, bool>>;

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
