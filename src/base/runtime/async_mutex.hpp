#pragma once
// A mutex for tasks: waiting for it suspends instead of blocking, a waiter
// that is cancelled gives up its place, and the ownership is a guard that can
// move to another thread (a blocking job), which releases the mutex when it
// ends. That last point is why a load's lock can outlive an abandoned caller
// without ever being released early.

#include <asio.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/runtime/pending_handler.hpp"

namespace zarvo::runtime {

class AsyncMutex {
  struct State;

 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept : state_(std::move(other.state_)) {}
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    void release();
    explicit operator bool() const { return state_ != nullptr; }

   private:
    friend class AsyncMutex;
    explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  AsyncMutex() : state_(std::make_shared<State>()) {}

  // Suspends until the mutex is free; honours cancellation (operation_aborted).
  asio::awaitable<Guard> lock();
  std::optional<Guard> try_lock();
  // The tasks suspended in lock() right now: shows that a task has reached
  // the mutex, where otherwise only time would tell.
  std::size_t waiting() const;

 private:
  using Waiter = detail::Pending<std::error_code>;
  struct State {
    std::mutex mutex;
    bool locked = false;
    std::deque<std::shared_ptr<Waiter>> waiters;
    void unlock();
  };

  std::shared_ptr<State> state_;
};

}  // namespace zarvo::runtime
