#include "base/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "base/os_error.hpp"
#include "base/text.hpp"
#include "base/unique_fd.hpp"

namespace zarvo {

namespace {

std::unexpected<FileReadError> open_failure() {
  const int code = errno;
  return std::unexpected(FileReadError{code == ENOENT, false, os_error_text(code)});
}

std::unexpected<FileReadError> too_large(std::uint64_t limit) {
  return std::unexpected(FileReadError{false, true, "größer als " + std::to_string(limit) + " Bytes"});
}

// Reads `fd` to its end, or fails once more than `limit` bytes came.
std::expected<std::string, FileReadError> read_all(const UniqueFd& fd, std::uint64_t limit = kNoReadLimit) {
  std::string bytes;
  // Growing the text chunk by chunk copied it again at every doubling.
  if (struct stat info{}; ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const auto n = read_some(fd.get(), buffer);
    if (!n) return std::unexpected(FileReadError{false, false, os_error_text(n.error())});
    if (*n == 0) break;
    if (bytes.size() + *n > limit) return too_large(limit);
    bytes.append(buffer, *n);
  }
  return bytes;
}

}  // namespace

std::expected<std::string, FileReadError> read_file_bytes(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return open_failure();
  return read_all(fd);
}

std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path, std::uint64_t limit) {
  // Opening a FIFO for reading waits for a writer; without waiting, the
  // descriptor shows what the name leads to before anything is read.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return open_failure();
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return std::unexpected(FileReadError{false, false, os_error_text(EISDIR)});
  }
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd.get(), F_SETFL, 0) != 0) {
    return std::unexpected(FileReadError{false, false, std::string(kNotRegularText)});
  }
  if (static_cast<std::uint64_t>(info.st_size) > limit) return too_large(limit);
  return read_all(fd, limit);
}

std::expected<std::string, FileReadError> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !text::is_valid_utf8(*bytes)) return std::unexpected(FileReadError{false, false, kInvalidUtf8Text});
  return bytes;
}

}  // namespace zarvo
