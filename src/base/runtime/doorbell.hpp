#pragma once
// A doorbell for one waiting coroutine, rung from any thread. A ring that
// comes while nobody waits is kept, so the next wait returns at once;
// several rings before a wait count as one.

#include <asio.hpp>

#include <memory>
#include <mutex>
#include <system_error>

#include "base/runtime/pending_handler.hpp"

namespace zarvo::runtime {

class Doorbell : public std::enable_shared_from_this<Doorbell> {
 public:
  static std::shared_ptr<Doorbell> create() { return std::shared_ptr<Doorbell>(new Doorbell()); }

  void ring();

  // Waits for the next ring (or takes the kept one). Honours cancellation:
  // a cancelled wait throws operation_aborted and consumes nothing.
  asio::awaitable<void> wait();

 private:
  using Waiter = detail::Pending<std::error_code>;

  Doorbell() = default;
  // False when a kept ring completed the waiter at once.
  bool arm(const std::shared_ptr<Waiter>& waiter);
  // False when the waiter is no longer the armed one.
  bool disarm(const Waiter* waiter);

  std::mutex mutex_;
  bool kept_ = false;
  std::shared_ptr<Waiter> waiter_;
};

// Throws operation_aborted when the calling coroutine was asked to stop;
// checked after a wake-up so a coroutine that lost a race takes nothing it
// would then drop.
asio::awaitable<void> throw_if_cancelled();

}  // namespace zarvo::runtime
