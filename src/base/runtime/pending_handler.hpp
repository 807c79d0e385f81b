#pragma once
// One suspended asynchronous operation whose result may come from any thread
// (a plain thread, the blocking pool, a runtime thread) or from Asio's
// cancellation. Whoever comes first delivers; the handler always runs on its
// own executor, never on the completing thread.

#include <asio.hpp>

#include <atomic>
#include <memory>
#include <system_error>
#include <tuple>
#include <utility>

namespace zarvo::runtime::detail {

template <class... Args>
class Pending {
 public:
  virtual ~Pending() = default;
  // Delivers the result once; false when a result was already delivered.
  virtual bool complete(Args... args) = 0;
};

template <class Handler, class... Args>
class PendingHandler final : public Pending<Args...>,
                             public std::enable_shared_from_this<PendingHandler<Handler, Args...>> {
 public:
  explicit PendingHandler(Handler handler)
      : handler_(std::move(handler)),
        // Tracked work keeps an io_context running while a result is awaited
        // from outside it.
        work_(asio::prefer(asio::get_associated_executor(handler_), asio::execution::outstanding_work.tracked)),
        slot_(asio::get_associated_cancellation_slot(handler_)) {}

  bool complete(Args... args) override {
    if (done_.exchange(true, std::memory_order_acq_rel)) return false;
    asio::post(work_, [self = this->shared_from_this(), result = std::make_tuple(std::move(args)...)]() mutable {
      // The slot belongs to the handler's executor, so it is cleared there.
      if (self->slot_.is_connected()) self->slot_.clear();
      std::apply(std::move(self->handler_), std::move(result));
    });
    return true;
  }

  // Runs `action` when the awaiting side is cancelled through Asio; the
  // action decides what the operation delivers then.
  template <class Action>
  void on_cancel(Action action) {
    if (!slot_.is_connected()) return;
    slot_.assign([action = std::move(action)](asio::cancellation_type type) mutable {
      if (type != asio::cancellation_type::none) action();
    });
  }

 private:
  Handler handler_;
  decltype(asio::prefer(asio::get_associated_executor(std::declval<Handler&>()),
                        asio::execution::outstanding_work.tracked)) work_;
  asio::cancellation_slot slot_;
  std::atomic<bool> done_{false};
};

template <class... Args, class Handler>
auto make_pending(Handler&& handler) {
  return std::make_shared<PendingHandler<std::decay_t<Handler>, Args...>>(std::forward<Handler>(handler));
}

inline std::exception_ptr aborted_exception() {
  return std::make_exception_ptr(std::system_error(asio::error::operation_aborted));
}

}  // namespace zarvo::runtime::detail
