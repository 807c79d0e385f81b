/*
 * Appends log lines to one file per UTC day and bounds how many such files the folder holds.
 * open() and begin_day() take the same path: name the day's file, prune the folder, then open the
 * file for appending. write_line() compares the clock's day with day_ before it writes, which is
 * what drives the change of file. A writer is created only with an open stream, and begin_day()
 * swaps that stream only for another open one, so the stdio calls need no null check.
 */
#include "base/daily_file_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include "base/atomic_file.hpp"
#include "base/unique_fd.hpp"
#include "base/utc_text.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace zarvo::log {
namespace {

constexpr std::string_view kPrefix = "zarvo-voice.";
constexpr std::string_view kSuffix = ".log";
constexpr std::size_t kDateLength = 10;  // YYYY-MM-DD

std::chrono::sys_days utc_day(const Clock& clock) { return std::chrono::floor<std::chrono::days>(clock.wall_now()); }

void report(std::string_view what, const std::filesystem::path& path, const std::error_code& error) {
  fmt::print(stderr, "Protokoll: {} {}: {} (os error {})\n", what, path.string(), error.message(), error.value());
}

// The log names the user's programs and devices: the user's alone.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> open_for_append(const std::filesystem::path& path) {
  // O_APPEND lets a restart on the same day carry on the existing file, and O_CLOEXEC keeps the
  // descriptor out of programs started later. The mode counts only when the file is created here.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kPrivateFileMode));
  // If fdopen fails, `fd` still owns the descriptor and closes it on return. After a success the
  // release is needed, or both would close it.
  std::FILE* file = fd ? ::fdopen(fd.get(), "ab") : nullptr;
  if (file != nullptr) fd.release();  // the stream closes it now
  return {file, &std::fclose};
}

struct AgedFile {
  std::filesystem::file_time_type modified;
  std::filesystem::path path;
};

std::vector<AgedFile> other_log_files(const std::filesystem::path& folder, const std::filesystem::path& keep) {
  std::vector<AgedFile> files;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    report("Verzeichnis nicht lesbar", folder, error);
    return files;
  }
  for (const auto& entry : it) {
    std::error_code entry_error;
    // A file that vanishes after it was listed, or cannot be queried, is skipped without a report.
    if (!entry.is_regular_file(entry_error) || !is_log_file_name(entry.path().filename().string())) continue;
    // Compares paths as written, so `keep` has to be built from the same `folder` value.
    if (entry.path() == keep) continue;
    const auto modified = entry.last_write_time(entry_error);
    if (!entry_error) files.push_back({modified, entry.path()});
  }
  return files;
}

}  // namespace

std::string log_file_name(std::chrono::sys_days day) {
  return fmt::format("{}{}{}", kPrefix, utc_date_text(day), kSuffix);
}

bool is_log_file_name(std::string_view name) {
  // The exact length, 12 + 10 + 4 = 26, comes first: it keeps the prefix, date and suffix from
  // overlapping and the substr in range.
  if (name.size() != kPrefix.size() + kDateLength + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  const auto date = name.substr(kPrefix.size(), kDateLength);
  for (std::size_t i = 0; i < date.size(); ++i) {
    // Checks the shape only: "2025-99-99" passes as a date too. The cast is needed because isdigit
    // is undefined for negative char values.
    const bool dash_place = i == 4 || i == 7;
    if (dash_place ? date[i] != '-' : !std::isdigit(static_cast<unsigned char>(date[i]))) return false;
  }
  return true;
}

void prune_log_files(const std::filesystem::path& folder, const std::filesystem::path& about_to_write,
                     std::size_t keep) {
  auto files = other_log_files(folder, about_to_write);
  // The file about to be written takes one place: 7 allows 6 others. Zero is handled apart because
  // 0 - 1 would wrap to a huge number.
  const std::size_t others_allowed = keep == 0 ? 0 : keep - 1;
  if (files.size() <= others_allowed) return;
  // Oldest first; the name (which holds the date) settles equal times.
  std::ranges::sort(files, [](const AgedFile& a, const AgedFile& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
  });
  // With 9 others and 6 allowed, the first 3 go. A file that cannot be deleted is reported and the
  // loop moves on.
  for (std::size_t i = 0; i < files.size() - others_allowed; ++i) {
    std::error_code error;
    std::filesystem::remove(files[i].path, error);
    if (error) report("Alte Protokolldatei nicht löschbar", files[i].path, error);
  }
}

Result<std::unique_ptr<DailyFileWriter>> DailyFileWriter::open(std::filesystem::path folder, const Clock& clock,
                                                               std::size_t keep) {
  const auto day = utc_day(clock);
  auto path = folder / log_file_name(day);
  prune_log_files(folder, path, keep);
  auto file = open_for_append(path);
  if (!file) {
    const std::error_code error(errno, std::generic_category());
    return fail(AppError::internal(fmt::format("Protokolldatei {} nicht zu öffnen: {} (os error {})", path.string(),
                                               error.message(), error.value())));
  }
  // The constructor is private, so make_unique could not reach it.
  return std::unique_ptr<DailyFileWriter>(
      new DailyFileWriter(std::move(folder), clock, keep, day, std::move(path), std::move(file)));
}

DailyFileWriter::DailyFileWriter(std::filesystem::path folder, const Clock& clock, std::size_t keep,
                                 std::chrono::sys_days day, std::filesystem::path path, File file)
    : folder_(std::move(folder)), clock_(clock), keep_(keep), day_(day), path_(std::move(path)),
      file_(std::move(file)) {}

void DailyFileWriter::begin_day(std::chrono::sys_days day) {
  auto path = folder_ / log_file_name(day);
  prune_log_files(folder_, path, keep_);
  auto file = open_for_append(path);
  // Set even when the open failed, so the next line does not try again and the report comes once
  // for the day rather than once a line.
  day_ = day;
  if (!file) {
    // Better the old day's file than no file at all.
    report("Protokolldatei nicht zu öffnen", path, std::error_code(errno, std::generic_category()));
    return;
  }
  // The assignment closes the old stream, which also writes out what it still had buffered.
  file_ = std::move(file);
  path_ = std::move(path);
}

void DailyFileWriter::write_line(std::string_view line) {
  const auto today = utc_day(clock_);
  // Any difference counts, so a wall clock set back to an earlier day changes the file as well.
  if (today != day_) begin_day(today);
  std::fwrite(line.data(), 1, line.size(), file_.get());
  std::fputc('\n', file_.get());
}

void DailyFileWriter::flush() { std::fflush(file_.get()); }

}  // namespace zarvo::log
