/*
 * Runs the hook thread's main loop with fake hooks and fake desktop shortcuts. Keys fed in on the
 * test's thread are decided on the hook thread, and the results come back through the event
 * channel, the recorded key taps and HookStatus. Two sources of keys are covered, the keyboard
 * hook and shortcuts bound by the desktop, as well as failure to set up either and the change from
 * the second to the first. thread_id is non-zero while the loop runs and must be 0 once it has
 * ended.
 */
#include "hotkey/keyboard_hook_thread.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "base/log.hpp"
#include "core/config/hotkey.hpp"
#include "hotkey/hook_combinations.hpp"
#include "platform/fake/fake_global_shortcuts.hpp"
#include "platform/fake/fake_key_input.hpp"
#include "platform/fake/fake_keyboard_hook.hpp"

namespace zarvo::hotkey {
namespace {

// The wiring points into shared and status, so it is declared after them and a Wired must stay
// where it was built.
struct Wired {
  std::shared_ptr<platform::fake::FakeKeyboardHook> hook = std::make_shared<platform::fake::FakeKeyboardHook>();
  std::shared_ptr<platform::FakeKeyInputSender> taps = std::make_shared<platform::FakeKeyInputSender>();
  HookStatus status;
  HookShared shared;
  HookWiring wiring{hook, taps, {}, &shared, &status};
};

TEST(KeyboardHookThread, EventsGoOutTheMaskKeyIsTappedAndTheGrabFollowsTheSettings) {
  Wired wired;
  wired.wiring.config->combo = core::pack_hotkey({0x78, core::kWin});
  wired.wiring.config->suppress = true;
  wired.wiring.config->mask_start_menu = true;
  std::thread thread([&] { hook_thread_main(wired.wiring); });
  wired.hook->feed({0x5B, true});
  wired.hook->feed({0x78, true});
  // The checks below need both keys handled, so the test waits for the hook thread here.
  wired.hook->drain();
  EXPECT_EQ(wired.hook->last_swallowed(), (platform::SwallowedCombo{0x78, core::kWin}));
  EXPECT_NE(wired.status.thread_id.load(), 0u);
  wired.status.capture_active = true;
  wired.hook->feed({0x41, true});
  wired.hook->drain();
  // While a combination is being recorded nothing may be held back, so the grab is given up.
  EXPECT_EQ(wired.hook->last_swallowed(), std::nullopt);
  wired.status.capture_active = false;
  wired.wiring.config->suppress = false;
  // F9 was pressed while the combination counted, so its release still gives Released at the end,
  // although suppression is off by now.
  wired.hook->feed({0x78, false});
  wired.hook->drain();
  EXPECT_EQ(wired.hook->last_swallowed(), std::nullopt);  // suppression switched off
  wired.hook->stop();
  thread.join();
  EXPECT_EQ(wired.status.thread_id.load(), 0u);
  EXPECT_EQ(wired.wiring.events.try_receive(), HotkeyEvent::Pressed);
  EXPECT_EQ(wired.wiring.events.try_receive(), HotkeyEvent::Released);
  // One batch only, from the press of F9: a Ctrl tap, down and up, to mask the start menu.
  EXPECT_EQ(wired.taps->batches(),
            (std::vector<std::vector<platform::KeyInput>>{{platform::key_down(0x11), platform::key_up(0x11)}}));
}

TEST(KeyboardHookThread, AHookThatCannotBeSetEndsTheLoopWithTheHookError) {
  log::LogCapture logs;
  Wired wired;
  wired.hook->fail_install();
  // Called on the test's own thread, since the loop returns at once when the hook fails to
  // install.
  hook_thread_main(wired.wiring);
  EXPECT_EQ(logs.with_message("Tastaturhook konnte nicht gesetzt werden").size(), 1u);
  const auto ended = logs.with_message("Hook-Schleife beendet");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].field("error")->value, "Der Tastatur-Hook konnte nicht registriert werden.");
  EXPECT_EQ(wired.status.thread_id.load(), 0u);
}

// Where the desktop binds the keys, the same thread carries its shortcuts:
// they are bound from the settings, their events go out as the hook's, a
// settings change binds anew, and capture mode silences them.
TEST(KeyboardHookThread, TheDesktopsShortcutsAreBoundAndReportedLikeTheHooksKeys) {
  Wired wired;
  const auto shortcuts = std::make_shared<platform::fake::FakeGlobalShortcuts>();
  wired.wiring.hook = nullptr;
  wired.wiring.shortcuts = shortcuts;
  core::HotkeySettings settings;
  settings.dictation = "Ctrl+Alt+D";
  settings.toggle = "Ctrl+Alt+T";
  store_combinations(*wired.wiring.config, hook_combinations(settings).value());
  // Lets combinations stored later, while the thread runs, reach the desktop's shortcuts.
  wired.wiring.config->desktop_shortcuts.store(shortcuts);

  std::thread thread([&] { hook_thread_main(wired.wiring); });
  shortcuts->feed("diktat", true);
  shortcuts->feed("diktat", false);
  shortcuts->feed("umschalten", true);
  shortcuts->drain();
  EXPECT_NE(wired.status.thread_id.load(), 0u);
  wired.status.capture_active = true;
  shortcuts->feed("diktat", true);
  shortcuts->drain();
  wired.status.capture_active = false;

  settings.dictation = "Ctrl+F9";
  settings.toggle.reset();
  store_combinations(*wired.wiring.config, hook_combinations(settings).value());
  shortcuts->stop();
  thread.join();

  EXPECT_EQ(wired.status.thread_id.load(), 0u);
  // Three reported events and the one fed in capture mode, which is counted but not reported.
  EXPECT_EQ(wired.status.events_seen.load(), 4u);
  EXPECT_EQ(wired.wiring.events.try_receive(), HotkeyEvent::Pressed);
  EXPECT_EQ(wired.wiring.events.try_receive(), HotkeyEvent::Released);
  EXPECT_EQ(wired.wiring.events.try_receive(), HotkeyEvent::Toggled);
  EXPECT_EQ(wired.wiring.events.try_receive(), std::nullopt) << "nothing while a combination is recorded";
  // One entry per binding, each with the full set of shortcuts: the second has no Umschalten
  // because toggle was reset.
  EXPECT_EQ(shortcuts->bound(), (std::vector<std::vector<platform::ShortcutBinding>>{
                                    {{"diktat", "Diktat", "CTRL+ALT+d"}, {"umschalten", "Umschalten", "CTRL+ALT+t"}},
                                    {{"diktat", "Diktat", "CTRL+F9"}}}));
}

TEST(KeyboardHookThread, ShortcutsTheDesktopRefusesEndTheLoopWithTheHookError) {
  log::LogCapture logs;
  Wired wired;
  const auto shortcuts = std::make_shared<platform::fake::FakeGlobalShortcuts>();
  shortcuts->refuse();
  wired.wiring.shortcuts = shortcuts;
  // The hook is still wired, but without a refused callback nothing hands over to it, so the loop
  // ends.
  hook_thread_main(wired.wiring);
  ASSERT_EQ(logs.with_message("Tastaturhook konnte nicht gesetzt werden").size(), 1u);
  EXPECT_EQ(logs.with_message("Hook-Schleife beendet").size(), 1u);
  EXPECT_EQ(wired.status.thread_id.load(), 0u);
}

// Told of the refusal, the program goes on as without the desktop's
// shortcuts: with the X11 hook where it gives one (and saved combinations
// reach that hook, no longer the desktop), else with nothing on the thread.
TEST(KeyboardHookThread, ARefusedDesktopHandsTheKeysToTheFallBackHook) {
  for (const bool with_hook : {true, false}) {
    SCOPED_TRACE(with_hook ? "with the X11 hook" : "remote control alone");
    log::LogCapture logs;
    Wired wired;
    const auto shortcuts = std::make_shared<platform::fake::FakeGlobalShortcuts>();
    shortcuts->refuse();
    wired.wiring.shortcuts = shortcuts;
    wired.wiring.config->desktop_shortcuts.store(shortcuts);
    wired.wiring.config->combo = core::pack_hotkey({0x78, core::kWin});
    std::vector<std::string> reasons;
    // Asked once with the desktop's reason; the answer is a hook to go on with, or nullopt for
    // none.
    wired.wiring.refused = [&](const AppError& why) -> std::optional<HookFallback> {
      reasons.push_back(why.detail());
      if (!with_hook) return std::nullopt;
      return HookFallback{wired.hook, wired.taps};
    };
    wired.wiring.hook = nullptr;
    std::thread thread([&] { hook_thread_main(wired.wiring); });
    if (with_hook) {
      wired.hook->feed({0x5B, true});
      wired.hook->feed({0x78, true});
      wired.hook->drain();
      EXPECT_NE(wired.status.thread_id.load(), 0u);
      wired.hook->stop();
    }
    // In the second pass nothing calls stop, so the thread has to end by itself for join to
    // return.
    thread.join();
    EXPECT_EQ(reasons, (std::vector<std::string>{"Der Desktop hat die Tastenkürzel abgelehnt"}));
    EXPECT_EQ(wired.wiring.config->desktop_shortcuts.load(), nullptr);
    EXPECT_EQ(wired.status.thread_id.load(), 0u);
    // A refusal the callback has dealt with is no error, so neither line is written, not even
    // without a hook.
    EXPECT_TRUE(logs.with_message("Tastaturhook konnte nicht gesetzt werden").empty());
    EXPECT_TRUE(logs.with_message("Hook-Schleife beendet").empty());
    EXPECT_EQ(wired.wiring.events.try_receive(), with_hook ? std::optional(HotkeyEvent::Pressed) : std::nullopt);
  }
}

}  // namespace
}  // namespace zarvo::hotkey
