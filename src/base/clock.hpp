#pragma once
// Time as the program sees it. Code that counts milliseconds takes a Clock so
// that tests can drive time instead of sleeping.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zarvo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time for durations and deadlines.
  virtual std::chrono::steady_clock::time_point now() const = 0;
  // Wall-clock time for time stamps and calendar days.
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wall_now() const override { return std::chrono::system_clock::now(); }
};

// The process-wide real clock.
const Clock& system_clock();

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point{} +
                                                                    std::chrono::hours(24 * 365 * 55))
      : wall_origin_(wall) {}
  std::chrono::steady_clock::time_point now() const override {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(elapsed_ms_.load());
  }
  std::chrono::system_clock::time_point wall_now() const override {
    return wall_origin_ + std::chrono::milliseconds(elapsed_ms_.load());
  }
  void advance(std::chrono::milliseconds by) { elapsed_ms_ += by.count(); }

 private:
  std::chrono::system_clock::time_point wall_origin_;
  std::atomic<std::int64_t> elapsed_ms_{0};
};

}  // namespace zarvo
