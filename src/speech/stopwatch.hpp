#pragma once
// Whole milliseconds since a start, 0 when the clock went backwards.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace zarvo::speech {

class Stopwatch {
 public:
  Stopwatch() : started_(std::chrono::steady_clock::now()) {}
  std::int64_t elapsed_ms() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    return std::max<std::int64_t>(0, ms.count());
  }

 private:
  std::chrono::steady_clock::time_point started_;
};

}  // namespace zarvo::speech
