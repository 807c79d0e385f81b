/*
 * Tests coroutine waits for a cancel token and for a time span: firing from a plain thread, a
 * token fired beforehand, and waits that are abandoned when another one in a race finishes first.
 */
#include "base/runtime/cancel_wait.hpp"

#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <thread>

#include "base/runtime/runtime.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::runtime {
namespace {

using namespace asio::experimental::awaitable_operators;
using zarvo::testing::run_task;

class CancelWaitTest : public zarvo::testing::RuntimeFixture {
 protected:
  CancelToken token;
};

TEST_F(CancelWaitTest, TokenFiredFromAPlainThreadEndsTheWait) {
  auto waited = asio::co_spawn(asio::make_strand(runtime.context()), wait_cancelled(token), asio::use_future);
  std::thread([this] { token.cancel(); }).join();
  // get() rethrows whatever left the coroutine, so this also checks that cancelling ends the wait
  // normally and not by an exception.
  EXPECT_NO_THROW(waited.get());
}

TEST_F(CancelWaitTest, AlreadyFiredTokenReturnsAtOnce) {
  token.cancel();
  EXPECT_NO_THROW(run_task(runtime, wait_cancelled(token)));
}

// A long sleep and an unfired token both give way to the winner of a race.
TEST_F(CancelWaitTest, WaitsLoseRacesCleanly) {
  CancelToken fired;
  fired.cancel();
  auto race = [&]() -> asio::awaitable<std::size_t> {
    // The index counts the operands from 0, so 2 stands for the token already fired. The race
    // returns only once the hour-long sleep and the unfired wait have been cancelled too.
    auto outcome = co_await (wait_cancelled(token) || sleep_for(std::chrono::hours(1)) || wait_cancelled(fired));
    co_return outcome.index();
  };
  EXPECT_EQ(run_task(runtime, race()), 2u);
}

TEST_F(CancelWaitTest, ShortSleepEnds) { EXPECT_NO_THROW(run_task(runtime, sleep_for(std::chrono::milliseconds(1)))); }

}  // namespace
}  // namespace zarvo::runtime
