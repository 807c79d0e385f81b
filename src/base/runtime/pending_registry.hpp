#pragma once
// The operations of one execution context that still wait for a result from
// outside it (a channel, a watch, a doorbell, a cancel token, the blocking
// pool). Asio frees the tasks waiting in its own queues and timers when the
// context is destroyed, but not these: the waiting handler is held by the
// thing waited on, which the suspended task often keeps alive itself, so
// task and handler would hold each other for good. At the context's
// shutdown the registry gives every such operation up, which destroys its
// handler and with it the suspended task and all it holds.

#include <asio.hpp>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace zarvo::runtime::detail {

class Abandonable {
 public:
  virtual ~Abandonable() = default;
  // Drops the handler without running it; a result that comes later is
  // refused.
  virtual void abandon() = 0;
};

// Shared with the operations it tracks, so one that outlives its context
// can still leave it.
class PendingRegistry {
 public:
  // An operation entered after the shutdown is not tracked.
  void add(const std::shared_ptr<Abandonable>& operation);
  void remove(const Abandonable* operation);
  // Closes the registry and abandons every operation still in it.
  void abandon_all();

 private:
  std::mutex mutex_;
  bool closed_ = false;
  // Weak: an operation that ends on its own is not kept by the registry.
  std::unordered_map<const Abandonable*, std::weak_ptr<Abandonable>> waiting_;
};

// The registry of `context`, made on first use and abandoned at the
// context's shutdown.
std::shared_ptr<PendingRegistry> pending_registry_of(asio::execution_context& context);

}  // namespace zarvo::runtime::detail
