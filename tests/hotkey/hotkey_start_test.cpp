/*
 * Walks start_hotkeys through a refused start, a working one and a second attempt, with a fake
 * hook and sender. The working start reads the combinations from the settings, runs the hook on
 * its own thread and forwards its events through the runtime to send, so the test polls for
 * results instead of expecting them at once.
 */
#include "hotkey/hotkey_start.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "base/log.hpp"
#include "hotkey/hook_status.hpp"
#include "platform/fake/fake_key_input.hpp"
#include "platform/fake/fake_keyboard_hook.hpp"
#include "support/waiting.hpp"

namespace zarvo::hotkey {
namespace {

// The hook can be started once per process, so one test walks the start.
TEST(StartHotkeys, BadCombinationStopsTheStartThenTheHookRunsOnceAndForwards) {
  log::LogCapture logs;
  runtime::Runtime runtime;
  runtime.start();
  auto hook = std::make_shared<platform::fake::FakeKeyboardHook>();
  const HotkeyParts parts{hook, std::make_shared<platform::FakeKeyInputSender>()};
  std::mutex mutex;
  std::vector<HotkeyEvent> sent;
  const HotkeyEventSender send = [&](HotkeyEvent event) {
    std::lock_guard lock(mutex);
    sent.push_back(event);
  };

  auto settings = core::default_settings();
  settings.hotkey.toggle = "Ctrl+Ctrl";
  const core::AppState bad(settings);
  const auto refused = start_hotkeys(runtime, bad, parts, send);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::hotkey_invalid);
  // The refusal comes before a hook thread exists, so the one start per process is still free for
  // the good settings below.
  EXPECT_EQ(hook_status().thread_id.load(), 0u);

  settings.hotkey.toggle = "Ctrl+Shift+Win";
  // Blank text counts as no combination; it is logged as "-" and not refused.
  settings.hotkey.prompt = "   ";
  const core::AppState good(settings);
  ASSERT_TRUE(start_hotkeys(runtime, good, parts, send));
  const auto registered = logs.with_message("Diktattasten registriert", "zarvo_voice_lib::hotkey");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].field("combo")->value, "Ctrl+Win");
  EXPECT_EQ(registered[0].field("toggle")->value, "Ctrl+Shift+Win");
  EXPECT_EQ(registered[0].field("prompt")->value, "-");

  // start_hotkeys may return before the hook thread has announced itself.
  ASSERT_TRUE(testing::wait_until([] { return hook_status().thread_id.load() != 0; }));
  hook->feed({0xA2, true});
  hook->feed({0x5B, true});
  hook->feed({0x5B, false});
  ASSERT_TRUE(testing::wait_until([&] {
    std::lock_guard lock(mutex);
    return sent.size() == 2;
  }));
  EXPECT_EQ(sent, (std::vector<HotkeyEvent>{HotkeyEvent::Pressed, HotkeyEvent::Released}));

  const auto again = start_hotkeys(runtime, good, parts, send);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().detail(), "Der Tastaturhook läuft bereits.");
  // Ends the hook thread; its id going back to 0 is the sign that the loop has been left.
  hook->stop();
  ASSERT_TRUE(testing::wait_until([] { return hook_status().thread_id.load() == 0; }));
  runtime.stop();
}

}  // namespace
}  // namespace zarvo::hotkey
