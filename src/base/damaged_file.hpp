#pragma once
// A file read at start that could not be understood is replaced by defaults,
// and the next save would write over it. Before that can happen a copy is
// kept beside it, "<name>.beschaedigt-<UTC time>", so nothing of the user's
// is lost, and the start-up tells the user where it lies.

#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

struct DamagedFile {
  std::filesystem::path file;
  // Empty when no copy could be made.
  std::filesystem::path copy;
  // Why the file was not used.
  std::string error;
  // Why there is no copy; empty when there is one.
  std::string copy_error;
};

// The copy beside `file`, named after `now`; never replaces a file (a second
// copy in the same second gets a number). Readable by the owner only. When
// an earlier copy holds the same content, that one is the copy.
std::expected<std::filesystem::path, std::string> copy_damaged_file(const std::filesystem::path& file,
                                                                    std::chrono::system_clock::time_point now);

// The files kept during one start; the loaders add from any thread.
class DamagedFiles {
 public:
  // Copies `file`, logs under `log_target` where the copy lies (or why there
  // is none) and notes it.
  void keep(std::string_view log_target, const std::filesystem::path& file, std::string error);
  std::vector<DamagedFile> list() const;

 private:
  mutable std::mutex mutex_;
  std::vector<DamagedFile> files_;
};

}  // namespace zarvo
