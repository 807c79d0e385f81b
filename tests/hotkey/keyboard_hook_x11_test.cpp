// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <mutex>
#include <thread>

#include "core/config/hotkey.hpp"
#include "hotkey/keyboard_hook_thread.hpp"
#include "platform/x11/x11_key_input.hpp"
#include "platform/x11/x11_keyboard_hook.hpp"
#include "platform/x11/x11_window_round_trip.hpp"
#include "platform/x11_desktop.hpp"

namespace zarvo::hotkey {
namespace {

// The virtual key code of a letter is its ASCII capital.
constexpr std::uint16_t kVkD = 0x44;

// The same letter goes in twice, once from the X server's keyboard device and once from the
// program's own typist. Only the second may be marked synthetic, which is how the hook logic knows
// to leave it alone.
TEST(X11KeyboardHook, HardwareKeysAreRealAndOwnXTestInputIsSynthetic) {
  testing::require_x_server();
  testing::HardwareKeyboard keyboard;
  ASSERT_TRUE(keyboard.ready()) << "das Xvfb-Tastaturgerät fehlt";
  auto typist = platform::X11SyntheticKeys::open();
  ASSERT_TRUE(typist);
  platform::X11KeyboardHook hook;
  std::mutex mutex;
  std::vector<platform::KeyEvent> seen;
  // Set on the hook thread once the hook listens; keys tapped before that could be missed.
  std::atomic<bool> installed{false};
  std::thread thread([&] {
    (void)hook.run(
        [&](const platform::KeyEvent& event) {
          std::lock_guard lock(mutex);
          seen.push_back(event);
        },
        [] { return std::nullopt; }, [&] { installed = true; });
  });
  ASSERT_TRUE(testing::eventually([&] { return installed.load(); }));
  // The order fixes the indexes checked below: a press and a release from the device at 0 and 1,
  // the typed pair at 2 and 3.
  keyboard.tap(XK_d);
  ASSERT_TRUE(typist->type(U"d"));
  const auto count = [&] {
    std::lock_guard lock(mutex);
    return seen.size();
  };
  EXPECT_TRUE(testing::eventually([&] { return count() >= 4; }));
  hook.stop();
  thread.join();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].vk, kVkD);
  EXPECT_TRUE(seen[0].down);
  EXPECT_FALSE(seen[0].synthetic);
  EXPECT_FALSE(seen[1].down);
  EXPECT_FALSE(seen[1].synthetic);
  EXPECT_TRUE(seen[2].synthetic);
  EXPECT_TRUE(seen[3].synthetic);
}

// Under a first layout without Latin letters the letter keys still are the
// letters a combination names, as the Windows codes of a Russian layout are.
TEST(X11KeyboardHook, LetterKeysAreKnownUnderAFirstLayoutWithoutLatinLetters) {
  testing::require_x_server();
  testing::KeyboardLayout layout("-layout ru,us");
  ASSERT_TRUE(layout.ready());
  testing::HardwareKeyboard keyboard;
  ASSERT_TRUE(keyboard.ready());
  platform::X11KeyboardHook hook;
  std::mutex mutex;
  std::vector<platform::KeyEvent> seen;
  std::atomic<bool> installed{false};
  std::thread thread([&] {
    (void)hook.run(
        [&](const platform::KeyEvent& event) {
          std::lock_guard lock(mutex);
          seen.push_back(event);
        },
        [] { return std::nullopt; }, [&] { installed = true; });
  });
  ASSERT_TRUE(testing::eventually([&] { return installed.load(); }));
  // Group 0 is the Russian layout, group 1 the US one. One tap under each makes four events, and
  // all must carry D's code.
  for (const int group : {0, 1}) {
    layout.lock(group, 0);
    keyboard.tap(XK_d);
  }
  EXPECT_TRUE(testing::eventually([&] {
    std::lock_guard lock(mutex);
    return seen.size() >= 4;
  }));
  hook.stop();
  thread.join();
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& event : seen) EXPECT_EQ(event.vk, kVkD);
}

TEST(KeyboardHookThread, SwallowsTheDictationKeyAndIgnoresOwnTyping) {
  testing::require_x_server();
  testing::HardwareKeyboard keyboard;
  ASSERT_TRUE(keyboard.ready());
  testing::Child entry({testing::gtk_entry_program(), "Hook-Ziel"});
  // The entry must be the active window before the first key, or the text would go elsewhere.
  const auto target = testing::wait_for_active("Hook-Ziel");
  ASSERT_TRUE(target);

  auto sender = platform::X11KeyInputSender::open();
  ASSERT_TRUE(sender);
  auto hook = std::make_shared<platform::X11KeyboardHook>();
  HookStatus status;
  HookShared shared;
  HookWiring wiring{hook, std::shared_ptr<platform::KeyInputSender>(std::move(*sender)), {}, &shared, &status};
  wiring.config->combo = core::pack_hotkey({kVkD, core::kShift});
  wiring.config->suppress = true;
  std::thread thread([&] { (void)run_keyboard_hook(wiring); });
  ASSERT_TRUE(testing::eventually([&] { return status.thread_id.load() != 0; }));

  keyboard.tap(XK_a);
  keyboard.key(XK_Shift_L, true);
  keyboard.tap(XK_d);
  keyboard.key(XK_Shift_L, false);
  keyboard.tap(XK_b);
  // The combination is Shift+D, and this types a capital D: taken for real input, it could be
  // swallowed or reported as a second press.
  const platform::KeyInput typed[] = {platform::unicode_down(u'D'), platform::unicode_up(u'D')};
  EXPECT_EQ(wiring.taps->send(typed), 2u);

  std::vector<HotkeyEvent> events;
  EXPECT_TRUE(testing::eventually([&] {
    while (auto next = wiring.events.try_receive()) events.push_back(*next);
    // Four keys of the device give 8 events and the typed D at least 2 more, so 10 shows that own
    // typing passed the hook as well.
    return events.size() >= 2 && status.events_seen.load() >= 10;
  }));
  auto round_trip = platform::X11WindowRoundTrip::open();
  ASSERT_TRUE(round_trip);
  // The entry's text is read only once, at the end, so its window has to answer first.
  EXPECT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2)));
  hook->stop();
  thread.join();
  EXPECT_EQ(events, (std::vector<HotkeyEvent>{HotkeyEvent::Pressed, HotkeyEvent::Released}));
  // The device's Shift+D is missing and the program's own D is there; unswallowed, the text would
  // be aDbD.
  EXPECT_EQ(entry.finish(), "abD");
}

}  // namespace
}  // namespace zarvo::hotkey
