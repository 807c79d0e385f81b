#include "base/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "base/os_error.hpp"
#include "base/text.hpp"

namespace zarvo {

namespace {

std::unexpected<FileReadError> open_failure() {
  const int code = errno;
  return std::unexpected(FileReadError{code == ENOENT, os_error_text(code)});
}

// Reads `fd` to its end and closes it.
std::expected<std::string, FileReadError> read_all(int fd) {
  std::string bytes;
  // Growing the text chunk by chunk copied it again at every doubling.
  if (struct stat info{}; ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return std::unexpected(FileReadError{false, os_error_text(code)});
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::expected<std::string, FileReadError> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return open_failure();
  return read_all(fd);
}

std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path) {
  // Opening a FIFO for reading waits for a writer; without waiting, the
  // descriptor shows what the name leads to before anything is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return open_failure();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return std::unexpected(FileReadError{false, std::string(kNotRegularText)});
  }
  return read_all(fd);
}

std::expected<std::string, FileReadError> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !text::is_valid_utf8(*bytes)) return std::unexpected(FileReadError{false, kInvalidUtf8Text});
  return bytes;
}

}  // namespace zarvo
