/*
 * Hands a ring to the armed waiter or keeps it as a flag, both under one mutex, so a ring that
 * falls between two waits is not lost. Once a wait is armed, ring() and cancellation compete to
 * take it out of waiter_, and the one that succeeds completes it.
 */
#include "base/runtime/doorbell.hpp"

namespace zarvo::runtime {

void Doorbell::ring() {
  std::shared_ptr<Waiter> waiter;
  {
    std::lock_guard lock(mutex_);
    if (waiter_) {
      waiter = std::move(waiter_);
    } else {
      kept_ = true;
    }
  }
  if (waiter) waiter->complete({});
}

bool Doorbell::arm(const std::shared_ptr<Waiter>& waiter) {
  {
    std::lock_guard lock(mutex_);
    if (!kept_) {
      waiter_ = waiter;
      return true;
    }
    kept_ = false;
  }
  waiter->complete({});
  return false;
}

bool Doorbell::disarm(const Waiter* waiter) {
  std::lock_guard lock(mutex_);
  // A ring has already taken this waiter, or another one is armed now; the late cancellation then
  // completes nothing, and the ring's result stands.
  if (waiter_.get() != waiter) return false;
  waiter_.reset();
  return true;
}

asio::awaitable<void> Doorbell::wait() {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::error_code)>(
      [self = shared_from_this()](auto handler) {
        auto op = detail::make_pending<std::error_code>(std::move(handler));
        if (!self->arm(op)) return;
        op->on_cancel([self, op] {
          if (self->disarm(op.get())) op->complete(asio::error::operation_aborted);
        });
      },
      asio::use_awaitable);
}

asio::awaitable<void> throw_if_cancelled() {
  const auto state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none) throw std::system_error(asio::error::operation_aborted);
}

}  // namespace zarvo::runtime
