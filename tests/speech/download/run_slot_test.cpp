// The slot of the running download: a newer run replaces an older one, and
// no run takes another's token.

#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "base/runtime/runtime.hpp"
#include "speech/download/run_slot.hpp"
#include "support/waiting.hpp"

namespace zarvo::speech::download {
namespace {

// The runtime runs for the whole test, as two of the tests spawn coroutines on it. The
// destructor's body stops it before the members go, slot first and then runtime.
class RunSlotTest : public ::testing::Test {
 protected:
  RunSlotTest() { runtime.start(); }
  ~RunSlotTest() override { runtime.stop(); }

  runtime::Runtime runtime;
  RunSlot slot;
};

TEST_F(RunSlotTest, ANewerRunFiresTheOlderAndKeepsItsTokenWhenTheOlderEnds) {
  // Held in an optional so that reset() can end the run at a chosen moment.
  std::optional<RunSlot::Turn> first = slot.claim("a");
  auto second = slot.claim("b");
  EXPECT_TRUE(first->token().is_cancelled());
  EXPECT_FALSE(second.token().is_cancelled());

  // The older run ends after it was replaced, and must not clear the token that now belongs to the
  // second.
  first.reset();
  EXPECT_TRUE(slot.holds_token());
  EXPECT_TRUE(slot.cancel());
  EXPECT_TRUE(second.token().is_cancelled());
  // The first cancel took the token out of the slot, so there is nothing left to cancel.
  EXPECT_FALSE(slot.cancel());
}

TEST_F(RunSlotTest, ANewerRunWaitsForTheOlderToEnd) {
  std::optional<RunSlot::Turn> first = slot.claim();
  // The shared pointer lets the coroutine keep the turn alive while the test holds it too.
  auto second = std::make_shared<RunSlot::Turn>(slot.claim());
  std::atomic<bool> waited{false};
  auto wait = [second, &waited]() -> asio::awaitable<void> {
    co_await second->wait_for_previous();
    waited = true;
  };
  auto done = asio::co_spawn(asio::make_strand(runtime.context()), wait, asio::use_future);
  // Must come before the reset: it shows the wait is really pending.
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_FALSE(waited);
  first.reset();
  EXPECT_EQ(done.wait_for(testing::kTaskPatience), std::future_status::ready);
  EXPECT_TRUE(waited);
}

TEST_F(RunSlotTest, CancelAndWaitReachesOnlyRunsOnThatSubject) {
  auto other = slot.claim("other");
  auto same = std::make_shared<std::optional<RunSlot::Turn>>(slot.claim("model"));
  auto done = asio::co_spawn(asio::make_strand(runtime.context()), slot.cancel_and_wait("model"), asio::use_future);
  // The cancel runs on the runtime's thread, so the test has to wait for it.
  ASSERT_TRUE(testing::wait_until([&] { return (*same)->token().is_cancelled(); }));
  EXPECT_FALSE(slot.holds_token());
  // Only this run ends. The turn in other is still held, so the wait cannot depend on it.
  same->reset();
  EXPECT_EQ(done.wait_for(testing::kTaskPatience), std::future_status::ready);
  EXPECT_TRUE(other.token().is_cancelled());  // by the claim of "model", not by the cancel
}

}  // namespace
}  // namespace zarvo::speech::download
