#pragma once
// A value behind a reader-writer lock, copied out under the read lock and
// replaced whole under the write lock; the lock is never held longer.

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace zarvo {

template <class T>
class RwLocked {
 public:
  RwLocked() = default;
  explicit RwLocked(T value) : value_(std::move(value)) {}

  T copy() const {
    std::shared_lock lock(mutex_);
    return value_;
  }

  // Runs `read` on the value under the read lock and returns its result.
  template <class F>
  auto read(F&& read) const {
    std::shared_lock lock(mutex_);
    return std::forward<F>(read)(static_cast<const T&>(value_));
  }

  // Runs `change` on the value under the write lock and returns its result.
  template <class F>
  auto write(F&& change) {
    std::unique_lock lock(mutex_);
    return std::forward<F>(change)(value_);
  }

  // Moves the value out and leaves a default one behind, in one step.
  T take() { return exchange(T{}); }

  // Puts `value` in and gives the value held before, in one step.
  T exchange(T value) {
    std::unique_lock lock(mutex_);
    std::swap(value_, value);
    return value;
  }

  void replace(T value) {
    {
      std::unique_lock lock(mutex_);
      std::swap(value_, value);
    }
    // The old value is released here, outside the lock.
  }

 private:
  mutable std::shared_mutex mutex_;
  T value_{};
};

}  // namespace zarvo
