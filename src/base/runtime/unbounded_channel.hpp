#pragma once
// A queue from any number of senders on any threads (plain threads too) to
// one receiving task. Sending never blocks; values arrive in the order they
// were sent. Copies share one channel.

#include <asio.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/runtime/doorbell.hpp"

namespace zarvo::runtime {

template <class T>
class UnboundedChannel {
 public:
  UnboundedChannel() : state_(std::make_shared<State>()) {}

  // False when the channel is closed; the value is dropped then.
  bool send(T value) const {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->doorbell->ring();
    return true;
  }

  // Values already queued can still be received; then receive gives none.
  void close() const {
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->doorbell->ring();
  }

  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }

  // The next value, or none once the channel is closed and drained. A
  // cancelled receive throws operation_aborted and leaves the queue as it
  // was, so losing a race never loses a value.
  asio::awaitable<std::optional<T>> receive() const {
    const auto state = state_;
    for (;;) {
      co_await throw_if_cancelled();
      std::optional<T> next;
      if (take(*state, next)) co_return next;
      co_await state->doorbell->wait();
    }
  }

  // The next value without waiting; none when the queue is empty (or the
  // channel closed and drained).
  std::optional<T> try_receive() const {
    std::optional<T> next;
    take(*state_, next);
    return next;
  }

 private:
  struct State {
    std::mutex mutex;
    std::deque<T> queue;
    bool closed = false;
    std::shared_ptr<Doorbell> doorbell = Doorbell::create();
  };

  // True when receiving is over for now: a value was taken into `out`, or
  // the channel is closed and drained.
  static bool take(State& state, std::optional<T>& out) {
    std::lock_guard lock(state.mutex);
    if (state.queue.empty()) return state.closed;
    out.emplace(std::move(state.queue.front()));
    state.queue.pop_front();
    return true;
  }

  std::shared_ptr<State> state_;
};

}  // namespace zarvo::runtime
