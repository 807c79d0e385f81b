#pragma once
// Log files, one per UTC day: "zarvo-voice.YYYY-MM-DD.log" in the log
// folder, appended to when it exists, a new one begun at each UTC midnight.
// When it is created and at each new day the writer keeps the folder to at
// most `max_files` files of that pattern, deleting the oldest first.
//
// Used by one thread (the log writer); problems with old files are reported
// on stderr, since the log itself is what failed.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/background_log_writer.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"

namespace zarvo::log {

inline constexpr std::size_t kKeptLogFiles = 7;

// "zarvo-voice.2025-03-07.log"
std::string log_file_name(std::chrono::sys_days day);
bool is_log_file_name(std::string_view name);

// Deletes the oldest log files (by modification time) until at most
// `keep - 1` remain beside `about_to_write`, which is never deleted.
void prune_log_files(const std::filesystem::path& folder, const std::filesystem::path& about_to_write,
                     std::size_t keep);

class DailyFileWriter final : public LineSink {
 public:
  // Prunes and opens the day's file; fails when it cannot be opened.
  static Result<std::unique_ptr<DailyFileWriter>> open(std::filesystem::path folder, const Clock& clock,
                                                       std::size_t keep = kKeptLogFiles);

  // Appends one line (a newline is added), beginning a new file first when
  // the UTC day has changed.
  void write_line(std::string_view line) override;
  void flush() override;

  const std::filesystem::path& current_path() const { return path_; }

 private:
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

  DailyFileWriter(std::filesystem::path folder, const Clock& clock, std::size_t keep, std::chrono::sys_days day,
                  std::filesystem::path path, File file);
  void begin_day(std::chrono::sys_days day);

  std::filesystem::path folder_;
  const Clock& clock_;
  std::size_t keep_;
  std::chrono::sys_days day_;
  std::filesystem::path path_;
  File file_;
};

}  // namespace zarvo::log
