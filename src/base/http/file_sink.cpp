#include "base/http/file_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace zarvo::http {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string system_error_text(int error) { return std::system_category().message(error); }

}  // namespace

FileSink::FileSink(std::filesystem::path path, std::uint64_t resume_from, Progress progress)
    : path_(std::move(path)), resume_from_(resume_from), progress_(std::move(progress)) {}

FileSink::~FileSink() { (void)finish(); }

std::expected<BodyWanted, std::string> FileSink::begin(const ResponseHead& head) {
  if (!head.is_success()) return BodyWanted::no;
  if (head.status == 206) {
    const auto range = head.content_range();
    if (!range || range->first != resume_from_) {
      return std::unexpected(fmt::format("the server sent a range other than the one from byte {} on: {}", resume_from_,
                                         head.header("Content-Range").value_or("none")));
    }
  }
  const bool append = head.status == 206 && resume_from_ > 0;
  if (auto opened = open(append); !opened) return std::unexpected(opened.error());
  return BodyWanted::yes;
}

std::expected<void, std::string> FileSink::open(bool append) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0) return std::unexpected(system_error_text(errno));
  resumed_ = append;
  buffer_.reserve(kBufferSize);
  bytes_in_file_ = append ? resume_from_ : 0;
  if (progress_) progress_(bytes_in_file_);
  return {};
}

std::expected<void, std::string> FileSink::write(std::string_view piece) {
  if (buffer_.size() + piece.size() > kBufferSize) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  buffer_.append(piece);
  bytes_in_file_ += piece.size();
  if (progress_) progress_(bytes_in_file_);
  return {};
}

std::expected<void, std::string> FileSink::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(system_error_text(errno));
    if (written == 0) return std::unexpected(std::string("the file accepted no bytes"));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, std::string> FileSink::flush() {
  auto written = write_out(buffer_);
  buffer_.clear();
  return written;
}

std::expected<void, std::string> FileSink::finish() {
  if (fd_ < 0) return {};
  auto flushed = flush();
  const int fd = fd_;
  fd_ = -1;
  finished_ = true;
  if (::close(fd) != 0 && flushed) return std::unexpected(system_error_text(errno));
  return flushed;
}

}  // namespace zarvo::http
