#pragma once
// Drives one task on a running runtime from a plain thread.

#include <asio.hpp>

#include <exception>
#include <future>

#include "base/runtime/runtime.hpp"

namespace zarvo::testing {

// Runs `task` on the runtime and waits for its result.
template <class T>
T run_task(runtime::Runtime& runtime, asio::awaitable<T> task) {
  std::promise<T> promise;
  auto future = promise.get_future();
  asio::co_spawn(runtime.executor(), std::move(task), [&promise](std::exception_ptr failure, T value) {
    if (failure) {
      promise.set_exception(failure);
    } else {
      promise.set_value(std::move(value));
    }
  });
  return future.get();
}

inline void run_task(runtime::Runtime& runtime, asio::awaitable<void> task) {
  std::promise<void> promise;
  auto future = promise.get_future();
  asio::co_spawn(runtime.executor(), std::move(task), [&promise](std::exception_ptr failure) {
    if (failure) {
      promise.set_exception(failure);
    } else {
      promise.set_value();
    }
  });
  future.get();
}

}  // namespace zarvo::testing
