#pragma once
// A single-value broadcast channel: one sender publishes the newest value
// with a version, any number of receivers wait for a change and read only
// the latest value, never every intermediate one.
//
// A value published while nobody is subscribed is still stored, so a later
// receiver starts from the current value rather than from a stale one.
// Publishing the value that is already held still counts as a change.

#include <asio.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "base/runtime/doorbell.hpp"

namespace zarvo::runtime {

template <class T>
class Watch {
  struct State {
    mutable std::shared_mutex mutex;
    T value;
    std::uint64_t version = 0;
    bool sender_gone = false;
    std::vector<std::shared_ptr<Doorbell>> receivers;

    explicit State(T initial) : value(std::move(initial)) {}

    std::vector<std::shared_ptr<Doorbell>> receivers_to_wake() const {
      std::shared_lock lock(mutex);
      return receivers;
    }
  };

 public:
  class Receiver {
   public:
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) = delete;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    ~Receiver() {
      if (!state_) return;
      std::unique_lock lock(state_->mutex);
      std::erase(state_->receivers, doorbell_);
    }

    // Waits until a version newer than the last one seen is published and
    // marks it seen; false when the sender is gone and nothing new remains.
    // A cancelled wait throws operation_aborted and marks nothing.
    asio::awaitable<bool> changed() {
      for (;;) {
        co_await throw_if_cancelled();
        const auto outcome = take_change();
        if (outcome != Outcome::wait) co_return outcome == Outcome::changed;
        co_await doorbell_->wait();
      }
    }

    // Like changed(), and gives the value of the version it marked seen, read
    // under the same lock; none when the sender is gone.
    asio::awaitable<std::optional<T>> next_value() {
      for (;;) {
        co_await throw_if_cancelled();
        std::optional<T> value;
        const auto outcome = take_change(&value);
        if (outcome != Outcome::wait) co_return value;
        co_await doorbell_->wait();
      }
    }

    bool has_changed() const {
      std::shared_lock lock(state_->mutex);
      return state_->version != seen_;
    }

    // The latest value; does not mark it seen.
    T value() const {
      std::shared_lock lock(state_->mutex);
      return state_->value;
    }

   private:
    friend class Watch;
    enum class Outcome { changed, closed, wait };

    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)), doorbell_(Doorbell::create()) {
      std::unique_lock lock(state_->mutex);
      seen_ = state_->version;
      state_->receivers.push_back(doorbell_);
    }

    Outcome take_change(std::optional<T>* value = nullptr) {
      std::shared_lock lock(state_->mutex);
      if (state_->version != seen_) {
        seen_ = state_->version;
        if (value != nullptr) *value = state_->value;
        return Outcome::changed;
      }
      return state_->sender_gone ? Outcome::closed : Outcome::wait;
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<Doorbell> doorbell_;
    std::uint64_t seen_ = 0;
  };

  explicit Watch(T initial) : state_(std::make_shared<State>(std::move(initial))) {}
  Watch(Watch&&) noexcept = default;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  Watch& operator=(Watch&&) = delete;

  ~Watch() {
    if (!state_) return;
    {
      std::unique_lock lock(state_->mutex);
      state_->sender_gone = true;
    }
    wake_all();
  }

  // Stores the value, advances the version and wakes every receiver.
  void publish(T value) {
    {
      std::unique_lock lock(state_->mutex);
      state_->value = std::move(value);
      ++state_->version;
    }
    wake_all();
  }

  // A new receiver counts as having seen the current version.
  Receiver subscribe() const { return Receiver(state_); }

  T value() const {
    std::shared_lock lock(state_->mutex);
    return state_->value;
  }

  std::uint64_t version() const {
    std::shared_lock lock(state_->mutex);
    return state_->version;
  }

  std::size_t receiver_count() const {
    std::shared_lock lock(state_->mutex);
    return state_->receivers.size();
  }

 private:
  void wake_all() {
    for (const auto& receiver : state_->receivers_to_wake()) receiver->ring();
  }

  std::shared_ptr<State> state_;
};

}  // namespace zarvo::runtime
