/*
 * Wraps POSIX calls so that a failure comes back as the errno value in a std::expected, read
 * straight after the failing call before anything can overwrite it. write_all and read_some only
 * borrow their descriptor; the caller keeps it open.
 */
#include "base/unique_fd.hpp"

#include <fcntl.h>

#include <array>
#include <cerrno>

namespace zarvo {

std::expected<void, int> UniqueFd::close() {
  // Ownership is given up before closing, so the destructor cannot close the same number again,
  // even when ::close fails. A second call gets -1 and succeeds.
  const int fd = release();
  if (fd >= 0 && ::close(fd) != 0) return std::unexpected(errno);
  return {};
}

std::expected<PipeEnds, int> open_pipe(int flags) {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC | flags) != 0) return std::unexpected(errno);
  return PipeEnds{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::expected<void, int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(errno);
    if (written == 0) return std::unexpected(EIO);
    // If 4 of 10 bytes were taken, the next round offers the remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<std::size_t, int> read_some(int fd, std::span<char> into) {
  for (;;) {
    const ssize_t got = ::read(fd, into.data(), into.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

}  // namespace zarvo
