#pragma once
// The per-kind error counts of the usage telemetry that are not sent yet.

#include <string_view>

namespace zarvo::telemetry {

class ErrorCounts {
 public:
  virtual ~ErrorCounts() = default;
  // Adds one to the count of `code` and writes the telemetry file; the
  // write logs its own failure.
  virtual void count_and_save(std::string_view code) = 0;
};

}  // namespace zarvo::telemetry
