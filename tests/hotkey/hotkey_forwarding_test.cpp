/*
 * Runs the forwarding task over a channel of hotkey events and checks what reaches the sender,
 * then drives the hook watchdog by hand and reads its rounds from the log.
 */
#include "hotkey/hotkey_forwarding.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "base/log.hpp"
#include "support/waiting.hpp"

namespace zarvo::hotkey {
namespace {

TEST(HotkeyForwarding, PassesEveryEventOnButTheEditKeyRelease) {
  log::LogCapture logs;
  runtime::Runtime runtime;
  runtime.start();
  std::mutex mutex;
  std::vector<HotkeyEvent> sent;
  runtime::UnboundedChannel<HotkeyEvent> events;
  for (auto event : {HotkeyEvent::Pressed, HotkeyEvent::Released, HotkeyEvent::Aborted, HotkeyEvent::Toggled,
                     HotkeyEvent::PromptPressed, HotkeyEvent::PromptReleased})
    events.send(event);
  // Closing behind the queued events lets the task work through them and then end; run_task would
  // otherwise keep waiting for more.
  events.close();
  testing::run_task(runtime, forward_hotkey_events(events, [&](HotkeyEvent event) {
                      std::lock_guard lock(mutex);
                      sent.push_back(event);
                    }));
  EXPECT_EQ(sent, (std::vector<HotkeyEvent>{HotkeyEvent::Pressed, HotkeyEvent::Released, HotkeyEvent::Aborted,
                                            HotkeyEvent::Toggled, HotkeyEvent::PromptPressed}));
  const auto dropped = logs.with_message("Loslassen der Bearbeiten-Taste, nichts zu tun");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].field("event")->value, "PromptReleased");
  EXPECT_EQ(logs.with_message("Hotkey-Weiterleitung beendet").size(), 1u);
  runtime.stop();
}

// Four rounds: thread id 0 reports a missing hook in the first and last. Between them the count
// goes from 0 to 5 and on to 12, so the differences are 5 and 7; each round measures from the one
// before, not from the start.
TEST(HookWatchdog, CountsEventsPerRoundAndReportsAMissingHook) {
  log::LogCapture logs;
  HookStatus status;
  HookWatchdogCheck watchdog(status);
  watchdog.check();
  status.thread_id = 77;
  status.events_seen = 5;
  watchdog.check();
  status.events_seen = 12;
  watchdog.check();
  status.thread_id = 0;
  watchdog.check();
  EXPECT_EQ(logs.with_message("Tastaturhook läuft nicht mehr").size(), 2u);
  const auto rounds = logs.with_message("Hook-Zustand");
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(rounds[0].field("seit_letzter_pruefung")->value, "5");
  EXPECT_EQ(rounds[1].field("events_seen")->value, "12");
  EXPECT_EQ(rounds[1].field("seit_letzter_pruefung")->value, "7");
}

}  // namespace
}  // namespace zarvo::hotkey
