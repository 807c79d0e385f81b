/*
 * Tests a mutex whose waiters are coroutines and whose guards may be released from a different
 * thread. Waiting tasks are spawned on a strand of the fixture's runtime and observed through
 * futures, while the test thread holds and releases guards. A final try_lock in each test shows
 * whether the mutex is held or free.
 */
#include "base/runtime/async_mutex.hpp"

#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <future>
#include <thread>

#include "base/runtime/cancel_wait.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::runtime {
namespace {

using namespace asio::experimental::awaitable_operators;

class AsyncMutexTest : public zarvo::testing::RuntimeFixture {
 protected:
  // Waits for a limited time, so a waiter that is never woken fails the test instead of hanging
  // it. The throw is needed because ADD_FAILURE does not leave the function and there is no T to
  // return.
  template <class T>
  static T get(std::future<T>& future) {
    if (future.wait_for(zarvo::testing::kTaskPatience) != std::future_status::ready) {
      ADD_FAILURE() << "task did not end";
      throw std::runtime_error("task did not end");
    }
    return future.get();
  }

  asio::strand<asio::io_context::executor_type> strand = asio::make_strand(runtime.context());
  AsyncMutex mutex;
};

TEST_F(AsyncMutexTest, AHeldMutexRefusesUntilItsGuardIsReleased) {
  auto held = mutex.try_lock();
  ASSERT_TRUE(held && *held);
  EXPECT_FALSE(mutex.try_lock());
  held->release();
  EXPECT_FALSE(*held);
  EXPECT_TRUE(mutex.try_lock());
}

TEST_F(AsyncMutexTest, AWaiterGetsTheMutexWhenAGuardEndsOnAnotherThread) {
  auto held = *mutex.try_lock();
  auto waiting = asio::co_spawn(strand, mutex.lock(), asio::use_future);
  // The guard moves into the thread and is released there; join makes sure this has happened
  // before the result is awaited.
  std::thread([guard = std::move(held)]() mutable { guard.release(); }).join();
  const auto got = get(waiting);
  EXPECT_TRUE(got);
  EXPECT_FALSE(mutex.try_lock());
}

// The cancelled waiter stands first in line; the one behind it must still
// get the mutex, and the mutex must be free once that one lets go.
TEST_F(AsyncMutexTest, ACancelledWaiterGivesUpItsPlace) {
  auto held = *mutex.try_lock();
  CancelToken give_up;
  auto first = [&]() -> asio::awaitable<bool> {
    // Index 1 means that the second operand, the cancel wait, ended first.
    auto outcome = co_await (mutex.lock() || wait_cancelled(give_up));
    co_return outcome.index() == 1;
  };
  auto gave_up = asio::co_spawn(strand, first(), asio::use_future);
  auto second = asio::co_spawn(strand, mutex.lock(), asio::use_future);
  // Cancelled while `held` still owns the mutex, so the lock cannot win the race.
  give_up.cancel();
  EXPECT_TRUE(get(gave_up));
  held.release();
  auto got = get(second);
  EXPECT_TRUE(got);
  EXPECT_FALSE(mutex.try_lock());
  got.release();
  EXPECT_TRUE(mutex.try_lock());
}

}  // namespace
}  // namespace zarvo::runtime
