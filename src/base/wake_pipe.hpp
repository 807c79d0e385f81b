#pragma once
// A pipe that wakes a thread waiting in poll() on other descriptors: one end
// to poll, one to write a byte into. Both ends close on exec, so programs the
// process spawns do not inherit them, and neither end blocks: a full pipe
// already wakes its reader.

#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace zarvo {

class WakePipe {
 public:
  static Result<WakePipe> open();

  // The end to poll for POLLIN.
  int read_end() const { return read_.get(); }
  // Safe from any thread, and after the waiter has gone.
  void wake() const;
  // Takes every waiting byte, so the next poll waits again.
  void drain() const;

 private:
  WakePipe(UniqueFd read, UniqueFd write) : read_(std::move(read)), write_(std::move(write)) {}

  UniqueFd read_;
  UniqueFd write_;
};

}  // namespace zarvo
