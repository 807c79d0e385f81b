#include "session/tick_schedule.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "session/session_actor.hpp"
#include "session/session_loop.hpp"
#include "support/session_fakes.hpp"

namespace zarvo::session {
namespace {

using namespace std::chrono_literals;

TEST(TickSchedule, OnTimeTicksComeEveryPeriodAndALateOneIsNotMadeUp) {
  ManualClock clock;
  const auto start = clock.now();
  TickSchedule ticks(start, 250ms);
  EXPECT_TRUE(ticks.is_due(clock.now())) << "the first tick is due at once";
  ticks.taken(clock.now());
  EXPECT_EQ(ticks.due(), start + 250ms);

  clock.advance(249ms);
  EXPECT_FALSE(ticks.is_due(clock.now()));
  clock.advance(1ms);
  ASSERT_TRUE(ticks.is_due(clock.now()));
  ticks.taken(clock.now());
  EXPECT_EQ(ticks.due(), start + 500ms);

  // A handler held the loop for 400 ms: the late tick is taken once, and the
  // next one a full period after it, not at once to catch up.
  clock.advance(650ms);
  ASSERT_TRUE(ticks.is_due(clock.now()));
  ticks.taken(clock.now());
  EXPECT_FALSE(ticks.is_due(clock.now()));
  EXPECT_FALSE(ticks.is_due(clock.now() + 249ms));
  EXPECT_EQ(ticks.due(), start + 900ms + 250ms);
}

// Runs a toggle-mode actor through a recording start, `flood` releases (in
// toggle mode a release without an armed stop does nothing) and Shutdown;
// returns how long the loop took.
std::chrono::steady_clock::duration run_flood(testing::session::SessionWorld& world, int flood) {
  auto settings = world.app_state->settings.copy();
  settings.hotkey.mode = core::HotkeyMode::toggle;
  settings.audio.max_recording_secs = 1;
  world.app_state->settings.replace(std::move(settings));
  runtime::UnboundedChannel<SessionEvent> channel;
  const SessionHandle handle(channel);
  spawn_session_actor(world.io.get_executor(), SessionActor(world.services()), channel);
  handle.send_session_event(SessionEvent::HotkeyPressed);
  for (int i = 0; i < flood; ++i) handle.send_session_event(SessionEvent::HotkeyReleased);
  handle.send_session_event(SessionEvent::Shutdown);
  const auto began = std::chrono::steady_clock::now();
  world.run();
  return std::chrono::steady_clock::now() - began;
}

// Events that keep coming (a key that bounces, a page that sends in a loop)
// must not hold back the tick that collects the audio and stops the
// recording at its maximum length.
TEST(SessionActorTicks, ComeThroughAFloodOfEvents) {
  // As many events as this machine handles in three tick periods, and more
  // when that was too few to last two of them.
  constexpr int kProbe = 20'000;
  testing::session::SessionWorld probe;
  const auto probe_took = std::max(run_flood(probe, kProbe), std::chrono::steady_clock::duration(1us));
  auto flood = std::clamp<std::int64_t>(3 * kTickPeriod * kProbe / probe_took, kProbe, 1'000'000);
  for (int attempt = 0; attempt < 4; ++attempt, flood *= 2) {
    testing::session::SessionWorld world;
    world.audio->batches->push_back(std::vector<float>(16000, 0.1f));
    log::LogCapture logs;
    if (run_flood(world, static_cast<int>(flood)) < 2 * kTickPeriod) continue;
    EXPECT_EQ(logs.with_message("Höchstdauer erreicht, Aufnahme wird beendet").size(), 1u) << flood << " events";
    return;
  }
  FAIL() << "no flood lasted two tick periods";
}

}  // namespace
}  // namespace zarvo::session
