#pragma once
// A download into a file that resumes an earlier partial one: the caller
// asks for the rest with range_from(resume_from), and the answer decides
// whether the new bytes go after the old ones or replace them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/http/body_sink.hpp"
#include "base/unique_fd.hpp"

namespace zarvo::http {

class FileSink final : public BodySink {
 public:
  // Called with the bytes now in the file: once the file is open, then after
  // every piece. Pacing is the caller's.
  using Progress = std::function<void(std::uint64_t bytes_in_file)>;

  FileSink(std::filesystem::path path, std::uint64_t resume_from, Progress progress = {});
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // A status outside 200..299 leaves the file untouched and declines the
  // body. A 206 whose range starts at `resume_from` appends; any other
  // success truncates the file and writes from its start; a 206 for another
  // range is refused, since appending it would corrupt the file.
  std::expected<BodyWanted, std::string> begin(const ResponseHead& head) override;
  std::expected<void, std::string> write(std::string_view piece) override;

  // Writes what is still buffered, flushes the file to the disk and closes
  // it; reports what the system says about it. Destroying an unfinished sink still writes the
  // buffer out, ignoring failures.
  std::expected<void, std::string> finish();

  bool opened() const { return fd_ || finished_; }
  bool resumed() const { return resumed_; }
  // Counts the bytes accepted, buffered ones included.
  std::uint64_t bytes_in_file() const { return bytes_in_file_; }

 private:
  std::expected<void, std::string> open(bool append);
  std::expected<void, std::string> write_out(std::string_view bytes);
  std::expected<void, std::string> flush();

  std::filesystem::path path_;
  std::uint64_t resume_from_;
  Progress progress_;
  UniqueFd fd_;
  bool finished_ = false;
  bool resumed_ = false;
  std::uint64_t bytes_in_file_ = 0;
  // libcurl hands over pieces of 16 KiB; writing them one by one would cost
  // a system call each.
  std::string buffer_;
};

}  // namespace zarvo::http
