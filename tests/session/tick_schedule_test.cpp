#include "session/tick_schedule.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"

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

}  // namespace
}  // namespace zarvo::session
