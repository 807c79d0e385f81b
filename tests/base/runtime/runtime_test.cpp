/*
 * Drives a runtime from outside: the test thread starts coroutines, posts and blocking jobs, and
 * the results come back through promises, atomics, log lines or the futures of co_spawn. The
 * fixture supplies the runtime, except in the last test, which runs a plain io_context on its own
 * thread. Where a test needs background work to be over, it calls runtime.stop() first and looks
 * afterwards.
 */
#include "base/runtime/runtime.hpp"

#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/log.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/runtime/unbounded_channel.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::runtime {
namespace {

using namespace asio::experimental::awaitable_operators;
using zarvo::testing::run_task;
using zarvo::testing::wait_until;

using RuntimeTest = zarvo::testing::RuntimeFixture;

TEST_F(RuntimeTest, SpawnedTaskKeepsItsCapturesAlive) {
  std::promise<std::string> seen;
  std::string text = "Auftrag";
  runtime.spawn([text, &seen]() -> asio::awaitable<void> {
    // Forces a suspension, so that text may be read after the lambda expression's temporary is
    // gone. A coroutine lambda reaches its captures through the closure object, which spawn
    // therefore has to keep.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    seen.set_value(text);
  });
  EXPECT_EQ(seen.get_future().get(), "Auftrag");
}

TEST_F(RuntimeTest, PostFromAPlainThreadRunsOnARuntimeThread) {
  std::promise<std::thread::id> ran_on;
  std::thread plain([&] { runtime.post([&] { ran_on.set_value(std::this_thread::get_id()); }); });
  // Read before the join, which leaves the thread object without an id.
  const auto plain_id = plain.get_id();
  plain.join();
  const auto id = ran_on.get_future().get();
  EXPECT_NE(id, plain_id);
  EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(RuntimeTest, TaskEndingWithAnExceptionIsLoggedButCancellationIsNot) {
  log::LogCapture capture;
  std::atomic<bool> cancelled_task_ended{false};
  runtime.spawn([&]() -> asio::awaitable<void> {
    cancelled_task_ended = true;
    throw std::system_error(asio::error::operation_aborted);
    // Not reached, but it makes the lambda a coroutine; without it the exception would leave the
    // plain call instead of ending a task.
    co_return;
  });
  ASSERT_TRUE(wait_until([&] { return cancelled_task_ended.load(); }));
  runtime.spawn([]() -> asio::awaitable<void> {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    throw std::runtime_error("kaputt");
  });
  const auto message = "Hintergrundaufgabe mit Ausnahme beendet";
  ASSERT_TRUE(wait_until([&] { return !capture.with_message(message).empty(); }));
  runtime.stop();
  // Counted again after the stop, so that a late line from the cancelled task would show up as a
  // second one.
  const auto lines = capture.with_message(message);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].field("error")->value, "kaputt");
}

TEST_F(RuntimeTest, BlockingJobRunsOnThePoolAndResumesOnTheRuntime) {
  const auto caller = std::this_thread::get_id();
  auto task = [caller]() -> asio::awaitable<std::pair<bool, int>> {
    const auto before = std::this_thread::get_id();
    // 42 says that the job ran on another thread than the coroutine did before the wait, -1 that
    // it ran in place.
    const int value = co_await run_blocking([before] { return std::this_thread::get_id() != before ? 42 : -1; });
    co_return std::pair{std::this_thread::get_id() != caller, value};
  };
  const auto [resumed_off_test_thread, value] = run_task(runtime, task());
  EXPECT_TRUE(resumed_off_test_thread);
  EXPECT_EQ(value, 42);
}

TEST_F(RuntimeTest, BlockingJobResultsOfAnyKindArrive) {
  auto task = []() -> asio::awaitable<std::string> {
    int side_effect = 0;
    // One job without a result, then one whose result can only be moved. The reference stays good
    // because the frame that owns side_effect is suspended meanwhile.
    co_await run_blocking([&side_effect] { side_effect = 7; });
    auto owned = co_await run_blocking([] { return std::make_unique<std::string>("eigen"); });
    co_return *owned + std::to_string(side_effect);
  };
  EXPECT_EQ(run_task(runtime, task()), "eigen7");
}

TEST_F(RuntimeTest, BlockingJobExceptionReachesTheWaiter) {
  auto task = []() -> asio::awaitable<std::string> {
    try {
      // The return type is spelled out because a body that only throws would be deduced as void.
      co_await run_blocking([]() -> int { throw std::runtime_error("im Pool"); });
    } catch (const std::runtime_error& e) {
      co_return e.what();
    }
    co_return "";
  };
  EXPECT_EQ(run_task(runtime, task()), "im Pool");
}

// The waiter gives up when the race is lost; the job still runs to its end.
TEST_F(RuntimeTest, CancelledWaiterLeavesTheJobRunningToItsEnd) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> job_finished{false};
  UnboundedChannel<int> skip;

  auto task = [&]() -> asio::awaitable<std::size_t> {
    auto job = [released, &job_finished] {
      released.wait();
      job_finished = true;
      return 1;
    };
    // The operator cancels the losing side and waits for it to end. Index 1 can thus arrive only
    // if the cancelled waiter returns while its job is still held at released.
    auto outcome = co_await (run_blocking(std::move(job)) || skip.receive());
    co_return outcome.index();
  };
  auto finished = asio::co_spawn(asio::make_strand(runtime.context()), task(), asio::use_future);
  skip.send(5);
  EXPECT_EQ(finished.get(), 1u);
  // Not a matter of timing: the job cannot pass released.wait() before the promise is set.
  EXPECT_FALSE(job_finished);
  release.set_value();
  runtime.stop();  // waits for the blocking pool
  EXPECT_TRUE(job_finished);
}

TEST(BlockingPool, PlainIoContextGetsADefaultPool) {
  asio::io_context io;
  auto future = asio::co_spawn(io, run_blocking([] { return 3; }), asio::use_future);
  // Returns when the context has no work left, so the job's result must be back by then, or get()
  // would block for good.
  io.run();
  EXPECT_EQ(future.get(), 3);
}

}  // namespace
}  // namespace zarvo::runtime
