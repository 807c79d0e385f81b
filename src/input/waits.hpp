#pragma once
// The clock and the sleep of the blocking insertion steps, injected so that
// tests drive time instead of waiting.

#include <chrono>
#include <functional>

#include "base/clock.hpp"

namespace zarvo::input {

struct Waits {
  const Clock& clock;
  std::function<void(std::chrono::milliseconds)> sleep;

  std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
  }
};

// The system clock and a real sleep.
Waits real_waits();
// Sleeping only moves the manual clock.
Waits manual_waits(ManualClock& clock);

}  // namespace zarvo::input
