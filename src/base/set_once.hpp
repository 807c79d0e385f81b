#pragma once
// A value that can be set once and never changes afterwards; readers need
// no lock once it is set.

#include <atomic>
#include <mutex>
#include <utility>

namespace zarvo {

template <class T>
class SetOnce {
 public:
  // False (and `value` dropped) when it was set already.
  bool set(T value) {
    std::lock_guard lock(mutex_);
    if (ready_.load(std::memory_order_relaxed)) return false;
    value_ = std::move(value);
    ready_.store(true, std::memory_order_release);
    return true;
  }

  // The value, or nullptr while unset.
  const T* get() const { return ready_.load(std::memory_order_acquire) ? &value_ : nullptr; }

 private:
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  T value_{};
};

}  // namespace zarvo
