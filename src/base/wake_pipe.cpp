/*
 * Signals through a non-blocking pipe: several wakes before one drain leave several bytes but
 * count as a single wake-up.
 */
#include "base/wake_pipe.hpp"

#include <fcntl.h>

#include <array>

#include "base/os_error.hpp"

namespace zarvo {

Result<WakePipe> WakePipe::open() {
  auto ends = open_pipe(O_NONBLOCK);
  if (!ends) return fail(AppError::internal("Weckleitung nicht anlegbar: " + os_error_text(ends.error())));
  return WakePipe(std::move(ends->read), std::move(ends->write));
}

void WakePipe::wake() const {
  // A full pipe (EAGAIN) has woken the reader already.
  (void)write_all(write_.get(), "x");
}

void WakePipe::drain() const {
  std::array<char, 64> bytes{};
  // Once the pipe is empty the read fails with EAGAIN, which value_or turns into 0 and so ends the
  // loop.
  while (read_some(read_.get(), bytes).value_or(0) > 0) {}
}

}  // namespace zarvo
