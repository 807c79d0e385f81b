#include "base/wake_pipe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <array>

namespace zarvo {
namespace {

bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
}

bool closes_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(OpenPipe, BothEndsCloseOnExecAndCarryBytes) {
  auto ends = open_pipe();
  ASSERT_TRUE(ends.has_value());
  EXPECT_TRUE(closes_on_exec(ends->read.get()));
  EXPECT_TRUE(closes_on_exec(ends->write.get()));
  ASSERT_TRUE(write_all(ends->write.get(), "ab").has_value());
  std::array<char, 4> got{};
  EXPECT_EQ(read_some(ends->read.get(), got).value_or(0), 2u);
}

// A waker that outpaces the waiter fills the pipe: further wakes must not
// block the waker, and one drain leaves the waiter idle again.
TEST(WakePipe, WakesOnceDrainedAndNeverBlocksWhenFull) {
  auto wake = WakePipe::open();
  ASSERT_TRUE(wake.has_value());
  EXPECT_TRUE(closes_on_exec(wake->read_end()));
  EXPECT_FALSE(readable(wake->read_end()));
  for (int i = 0; i < 200'000; ++i) wake->wake();  // far above a pipe's capacity
  EXPECT_TRUE(readable(wake->read_end()));
  wake->drain();
  EXPECT_FALSE(readable(wake->read_end()));
  wake->wake();
  EXPECT_TRUE(readable(wake->read_end()));
}

}  // namespace
}  // namespace zarvo
