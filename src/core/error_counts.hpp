#pragma once
// The per-kind error counts not sent yet: the error report adds to them,
// the usage telemetry keeps and sends them.

#include <string_view>

namespace zarvo::core {

class ErrorCounts {
 public:
  virtual ~ErrorCounts() = default;
  // Adds one to the count of `code` and writes the telemetry file; the
  // write logs its own failure.
  virtual void count_and_save(std::string_view code) = 0;
};

}  // namespace zarvo::core
