#pragma once
// Waiting on the test's own thread for work done elsewhere. Something that
// never happens fails the test instead of hanging the suite.

#include <gtest/gtest.h>
#include <asio.hpp>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "base/runtime/runtime.hpp"

namespace zarvo::testing {

inline constexpr auto kTaskPatience = std::chrono::seconds(20);

// Polls `condition` until it holds; false when it never did.
template <class Condition>
bool wait_until(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kTaskPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs one coroutine on a started runtime and returns its result.
template <class T>
T run_task(runtime::Runtime& runtime, asio::awaitable<T> task) {
  auto future = asio::co_spawn(asio::make_strand(runtime.context()), std::move(task), asio::use_future);
  if (future.wait_for(kTaskPatience) != std::future_status::ready) {
    ADD_FAILURE() << "task did not end";
    throw std::runtime_error("task did not end");
  }
  return future.get();
}

}  // namespace zarvo::testing
