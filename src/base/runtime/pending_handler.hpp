#pragma once
// One suspended asynchronous operation whose result may come from any thread
// (a plain thread, the blocking pool, a runtime thread) or from Asio's
// cancellation. Whoever comes first delivers; the handler always runs on its
// own executor, never on the completing thread. One that still waits when
// its context shuts down is abandoned: its handler is destroyed unrun.

#include <asio.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "base/runtime/pending_registry.hpp"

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
                             public Abandonable,
                             public std::enable_shared_from_this<PendingHandler<Handler, Args...>> {
  using Work = decltype(asio::prefer(asio::get_associated_executor(std::declval<Handler&>()),
                                     asio::execution::outstanding_work.tracked));

 public:
  explicit PendingHandler(Handler handler)
      : handler_(std::move(handler)),
        // Tracked work keeps an io_context running while a result is awaited
        // from outside it.
        work_(asio::prefer(asio::get_associated_executor(*handler_), asio::execution::outstanding_work.tracked)),
        slot_(asio::get_associated_cancellation_slot(*handler_)),
        registry_(pending_registry_of(asio::query(*work_, asio::execution::context))) {}

  ~PendingHandler() override { registry_->remove(this); }

  // Made through make_pending, which enters it in its context's registry.
  static std::shared_ptr<PendingHandler> create(Handler handler) {
    auto pending = std::make_shared<PendingHandler>(std::move(handler));
    pending->registry_->add(pending);
    return pending;
  }

  bool complete(Args... args) override {
    // Also checked without the lock: a result that comes while the first is
    // posted (from what a dropped handler held) is refused at once.
    if (done_.load(std::memory_order_acquire)) return false;
    const auto self = this->shared_from_this();
    // Held while posting, so a shutdown that abandons this operation waits
    // until the result is in the context's queue, which then frees it.
    std::lock_guard lock(mutex_);
    if (done_.exchange(true, std::memory_order_acq_rel)) return false;
    asio::post(*work_, Delivery(self, std::make_tuple(std::move(args)...)));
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

  void abandon() override {
    {
      std::lock_guard lock(mutex_);
      if (done_.exchange(true, std::memory_order_acq_rel)) return;
    }
    release_handler();
  }

 private:
  // The result on its way to the handler. Dropped unrun, when the context
  // shuts down first, it releases the handler all the same.
  class Delivery {
   public:
    Delivery(std::shared_ptr<PendingHandler> pending, std::tuple<Args...> result)
        : pending_(std::move(pending)), result_(std::move(result)) {}
    Delivery(Delivery&&) noexcept = default;
    Delivery& operator=(Delivery&&) = delete;
    ~Delivery() {
      if (pending_) pending_->release_handler();
    }

    void operator()() {
      const auto pending = std::move(pending_);
      // The slot belongs to the handler's executor, so it is cleared there.
      if (pending->slot_.is_connected()) pending->slot_.clear();
      std::apply(std::move(*pending->handler_), std::move(result_));
    }

   private:
    std::shared_ptr<PendingHandler> pending_;
    std::tuple<Args...> result_;
  };

  // For a handler that will never run. The slot goes first: its cancel
  // action holds this operation, and it lives in what the handler owns (a
  // race's shared state), so the two would keep each other. The handler goes
  // last: the task's frame goes with it, and what that holds may complete
  // this operation again, which is refused.
  void release_handler() {
    if (slot_.is_connected()) slot_.clear();
    std::optional<Work> work(std::move(work_));
    std::optional<Handler> handler(std::move(handler_));
    work_.reset();
    handler_.reset();
  }

  std::optional<Handler> handler_;
  std::optional<Work> work_;
  asio::cancellation_slot slot_;
  std::shared_ptr<PendingRegistry> registry_;
  std::mutex mutex_;
  std::atomic<bool> done_{false};
};

template <class... Args, class Handler>
auto make_pending(Handler&& handler) {
  return PendingHandler<std::decay_t<Handler>, Args...>::create(std::forward<Handler>(handler));
}

inline std::exception_ptr aborted_exception() {
  return std::make_exception_ptr(std::system_error(asio::error::operation_aborted));
}

}  // namespace zarvo::runtime::detail
