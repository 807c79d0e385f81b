/*
 * Runs the periodic level task on a clock moved by hand, so that tick times and payloads can be
 * compared exactly. The task sleeps through ManualTiming, which advances the clock and then calls
 * a hook; that hook, or the tick itself, fires the cancel token that ends the run. The recorded
 * events are read after run_task has returned.
 */
#include "audio/level_events.hpp"

#include <gtest/gtest.h>

#include "support/recording_event_sink.hpp"
#include "support/waiting.hpp"

namespace zarvo::audio {
namespace {

using namespace std::chrono_literals;
using zarvo::testing::run_task;

// Time that moves only when the task sleeps (or a tick holds it up).
struct ManualTiming {
  ManualClock clock;
  std::function<void(int)> on_sleep = [](int) {};
  int sleeps = 0;

  LevelTiming timing() {
    // Finishes without waiting in real time: the clock jumps by the requested duration, cut to
    // whole milliseconds, before the hook sees the sleep's number, counted from 1.
    return {clock, [this](std::chrono::steady_clock::duration duration) -> asio::awaitable<void> {
              clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
              on_sleep(++sleeps);
              co_return;
            }};
  }
};

struct LevelTaskTest : ::testing::Test {
  void SetUp() override { runtime.start(); }
  runtime::Runtime runtime{1, 1};
  ManualTiming time;
  CancelToken token;
};

std::chrono::milliseconds elapsed(const ManualClock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch());
}

TEST_F(LevelTaskTest, TicksAtOnceThenCatchesUpMissedTicksBackToBackOnTheSameGrid) {
  std::vector<std::chrono::milliseconds> ticks;
  auto on_tick = [&] {
    ticks.push_back(elapsed(time.clock));
    if (ticks.size() == 1) time.clock.advance(100ms);  // the task is held up
    if (ticks.size() == 6) token.cancel();
  };
  run_task(runtime, run_level_ticks(time.timing(), token, on_tick));
  // The grid is 33 ms. The ticks due at 33, 66 and 99 all run at 100, and the next ones fall on
  // 132 and 165 as if none had been late.
  EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{0ms, 100ms, 100ms, 100ms, 132ms, 165ms}));
}

TEST_F(LevelTaskTest, SendsTheMeterEveryTickAndOneZeroAtTheEnd) {
  auto events = std::make_shared<testing::RecordingEventSink>();
  auto meter = std::make_shared<LevelMeter>();
  meter->level = 5000;
  // The first tick's event is the lost one, so the recorded 0.5 comes from the second tick. Sleep
  // 2 then raises the level before the third.
  time.on_sleep = [&](int sleeps) {
    if (sleeps == 2) meter->level = 10000;
    if (sleeps == 3) token.cancel();
  };
  events->fail_next_emit();  // a lost event changes nothing
  run_task(runtime, audio_level_task(events, meter, token, time.timing()));

  std::vector<std::string> payloads;
  for (const auto& event : events->named(kAudioLevelEvent)) payloads.push_back(event.payload_json);
  // Equal counts show that no event of another name was sent.
  ASSERT_EQ(events->events().size(), payloads.size());
  // The fired token and the next tick may be ready together; either wins.
  ASSERT_GE(payloads.size(), 3u);
  EXPECT_EQ(payloads[0], "0.5");
  EXPECT_EQ(payloads[1], "1.0");
  EXPECT_EQ(payloads.back(), "0.0");
  EXPECT_EQ(std::count(payloads.begin(), payloads.end(), "0.0"), 1);
}

// The level counts ten-thousandths, and whole results keep one decimal.
TEST(LevelPayload, IsTheShortestFloatOfTheFraction) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0, "0.0"}, {10000, "1.0"}, {6666, "0.6666"}, {1, "0.0001"}, {3333, "0.3333"}};
  for (const auto& [level, text] : cases) EXPECT_EQ(level_payload(level), text) << level;
}

}  // namespace
}  // namespace zarvo::audio
