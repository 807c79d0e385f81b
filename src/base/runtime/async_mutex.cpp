/*
 * Passes a lock from task to task in the order they queued, through a state that the mutex, its
 * guards and its suspended tasks share, so a guard still works after the mutex object is gone. A
 * task takes a free mutex at once or queues a pending operation; releasing a guard completes the
 * front one while locked stays true, so no newcomer gets in between.
 */
#include "base/runtime/async_mutex.hpp"

namespace zarvo::runtime {

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

void AsyncMutex::Guard::release() {
  // Moving state_ out empties the guard first, so a second release or the later destructor does
  // nothing.
  if (auto state = std::move(state_)) state->unlock();
}

void AsyncMutex::State::unlock() {
  for (;;) {
    std::shared_ptr<Waiter> next;
    {
      const std::lock_guard lock(mutex);
      if (waiters.empty()) {
        locked = false;
        return;
      }
      next = std::move(waiters.front());
      waiters.pop_front();
    }
    // A waiter that was cancelled meanwhile refuses; the next one gets it.
    if (next->complete({})) return;
  }
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  const std::lock_guard lock(state_->mutex);
  if (state_->locked) return std::nullopt;
  state_->locked = true;
  return Guard(state_);
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  if (auto guard = try_lock()) co_return std::move(*guard);
  auto state = state_;
  // Named first: g++ 12 mishandles a capturing lambda written inside a
  // co_await expression.
  auto wait_in_line = [state](auto handler) {
    auto op = detail::make_pending<std::error_code>(std::move(handler));
    bool granted = false;
    {
      const std::lock_guard lock(state->mutex);
      // Checked again under the lock: the holder may have released since try_lock failed, and a
      // waiter queued on a free mutex would have no unlock to wake it.
      granted = !state->locked;
      if (granted) {
        state->locked = true;
      } else {
        state->waiters.push_back(op);
      }
    }
    if (granted) {
      op->complete({});
      return;
    }
    op->on_cancel([op] { op->complete(asio::error::operation_aborted); });
  };
  auto waited = asio::async_initiate<const asio::use_awaitable_t<>&, void(std::error_code)>(std::move(wait_in_line),
                                                                                            asio::use_awaitable);
  co_await std::move(waited);
  // unlock() left locked true for this waiter, so the guard takes over without locking again.
  co_return Guard(state);
}

std::size_t AsyncMutex::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiters.size();
}

}  // namespace zarvo::runtime
