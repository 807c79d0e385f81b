#pragma once
// Owns a file descriptor: closes it unless it was handed on. Beside it the
// descriptor's reads and writes that go on through interruptions and short
// writes; their errors are errno's values, which each caller words itself.

#include <unistd.h>

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <utility>

namespace zarvo {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now, for a writer that must know whether its bytes reached the
  // file (a full disk may only show here). Nothing to close is no error.
  std::expected<void, int> close();

 private:
  int fd_ = -1;
};

// A pipe's two ends. Both close on exec, so no program started meanwhile
// inherits them; `flags` adds others of pipe2 (O_NONBLOCK).
struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};
std::expected<PipeEnds, int> open_pipe(int flags = 0);

// All of `bytes`; a descriptor that takes none fails with EIO.
std::expected<void, int> write_all(int fd, std::string_view bytes);
// Up to `into.size()` bytes; 0 at the end.
std::expected<std::size_t, int> read_some(int fd, std::span<char> into);

}  // namespace zarvo
