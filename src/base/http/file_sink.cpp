/*
 * Saves a response body to a file through a buffer, after the response head has decided between
 * appending, starting over and declining. A transfer calls begin, then write for each piece, and
 * the owner calls finish to learn whether the bytes reached the disk. The byte count starts at the
 * resumed length and runs ahead of the file by what is still buffered.
 */
#include "base/http/file_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/result.hpp"

namespace zarvo::http {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string system_error_text(int error) { return std::system_category().message(error); }

}  // namespace

FileSink::FileSink(std::filesystem::path path, std::uint64_t resume_from, Progress progress)
    : path_(std::move(path)), resume_from_(resume_from), progress_(std::move(progress)) {}

// A destructor cannot report a failure, so owners who need the outcome call finish themselves.
FileSink::~FileSink() { (void)finish(); }

std::expected<BodyWanted, std::string> FileSink::begin(const ResponseHead& head) {
  if (!head.is_success()) return BodyWanted::no;
  if (head.status == 206) {
    const auto range = head.content_range();
    // A missing or unreadable Content-Range is refused too, because the position of the bytes
    // would be unknown.
    if (!range || range->first != resume_from_) {
      return std::unexpected(fmt::format("the server sent a range other than the one from byte {} on: {}", resume_from_,
                                         head.header("Content-Range").value_or("none")));
    }
  }
  // A 206 from byte 0 truncates, as there is no earlier part to keep.
  const bool append = head.status == 206 && resume_from_ > 0;
  TRY(open(append));
  return BodyWanted::yes;
}

std::expected<void, std::string> FileSink::open(bool append) {
  // The mode passed to open below matters only when the file is created; an existing one keeps its
  // permissions.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  UniqueFd opened(::open(path_.c_str(), flags, kPrivateFileMode));
  if (!opened) return std::unexpected(system_error_text(errno));
  fd_ = std::move(opened);
  resumed_ = append;
  buffer_.reserve(kBufferSize);
  bytes_in_file_ = append ? resume_from_ : 0;
  if (progress_) progress_(bytes_in_file_);
  return {};
}

std::expected<void, std::string> FileSink::write(std::string_view piece) {
  // 64 pieces of 16 KiB fill the buffer exactly; the 65th writes them out first. A single piece
  // larger than the buffer is still taken whole, and the string grows for it.
  if (buffer_.size() + piece.size() > kBufferSize) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  buffer_.append(piece);
  bytes_in_file_ += piece.size();
  if (progress_) progress_(bytes_in_file_);
  return {};
}

std::expected<void, std::string> FileSink::write_out(std::string_view bytes) {
  if (auto written = write_all(fd_.get(), bytes); !written) return std::unexpected(system_error_text(written.error()));
  return {};
}

std::expected<void, std::string> FileSink::flush() {
  auto written = write_out(buffer_);
  buffer_.clear();
  return written;
}

// On the disk before the caller renames the file and marks it done: a power
// loss must not leave a finished name on bytes that never arrived.
std::expected<void, std::string> FileSink::finish() {
  // Nothing was opened, for instance because the body was declined: that counts as success.
  if (!fd_) return {};
  auto flushed = flush();
  if (flushed && ::fsync(fd_.get()) != 0) flushed = std::unexpected(system_error_text(errno));
  finished_ = true;
  // The file is closed even after a failed flush, and the earlier error is the one reported.
  if (auto closed = fd_.close(); !closed && flushed) return std::unexpected(system_error_text(closed.error()));
  return flushed;
}

}  // namespace zarvo::http
