#pragma once
// A wake-up call for one waiting coroutine, given from any thread. A call
// that comes while nobody waits is kept, so the next wait returns at once;
// several calls before a wait count as one.

#include <asio.hpp>

#include <memory>
#include <mutex>
#include <system_error>

#include "base/runtime/pending_handler.hpp"

namespace zarvo::runtime {

class Notifier : public std::enable_shared_from_this<Notifier> {
 public:
  static std::shared_ptr<Notifier> create() { return std::shared_ptr<Notifier>(new Notifier()); }

  void notify();

  // Waits for the next call (or takes the kept one). Honours cancellation:
  // a cancelled wait throws operation_aborted and consumes nothing.
  asio::awaitable<void> wait();

 private:
  using Waiter = detail::Pending<std::error_code>;

  Notifier() = default;
  // False when a kept call completed the waiter at once.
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
