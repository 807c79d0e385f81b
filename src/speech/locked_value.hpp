#pragma once
// A value behind its own reader-writer lock, held only to copy or replace it.

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace zarvo::speech {

template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  T get() const {
    const std::shared_lock lock(mutex_);
    return value_;
  }
  void set(T value) {
    const std::unique_lock lock(mutex_);
    value_ = std::move(value);
  }
  // Leaves a default value behind.
  T take() {
    const std::unique_lock lock(mutex_);
    return std::exchange(value_, T{});
  }

 private:
  mutable std::shared_mutex mutex_;
  T value_{};
};

}  // namespace zarvo::speech
