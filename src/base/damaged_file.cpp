/*
 * Keeps copies of files that could not be understood and a list of what happened to them.
 * DamagedFiles::keep() calls copy_damaged_file(), which first looks for an earlier copy with equal
 * bytes and only then writes a new one under a time-stamped name. The outcome is logged and noted
 * whether or not the copy worked. Only the list is shared between threads, so only access to it
 * takes the mutex.
 */
#include "base/damaged_file.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <optional>
#include <system_error>

#include "base/log.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Tries the plain name, then the endings "-2" to "-10".
constexpr int kNamesPerSecond = 10;

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  // Gives 16 characters, as in "20250307T141500Z"; strftime's count leaves out the terminating
  // zero.
  const auto length = std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text, length);
}

bool same_content(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (!fs::is_regular_file(a, error) || !fs::is_regular_file(b, error)) return false;
  // The sizes settle most mismatches without reading either file.
  if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::array<char, 65536> one{};
  std::array<char, 65536> other{};
  // Compares blocks of 64 KiB. The last read comes up short and sets eof, and gcount tells how
  // many bytes of it are valid.
  while (first && second) {
    first.read(one.data(), one.size());
    second.read(other.data(), other.size());
    if (first.gcount() != second.gcount() || !std::equal(one.begin(), one.begin() + first.gcount(), other.begin()))
      return false;
  }
  // Equal only when both files were read to their end. A file that could not be opened never
  // reaches eof and so counts as different.
  return !first.bad() && !second.bad() && first.eof() && second.eof();
}

// A copy kept at an earlier start of the very same damaged content: the
// file stays damaged until the user saves, and a copy at every start would
// fill the folder.
std::optional<fs::path> earlier_copy(const fs::path& file, std::string_view prefix) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  // A bare file name has an empty parent path, which cannot be listed, hence ".".
  fs::directory_iterator entries(file.parent_path().empty() ? fs::path(".") : file.parent_path(), error);
  // The increment that takes an error code does not throw. A listing that breaks off ends the
  // search, and the caller then makes a fresh copy.
  for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    const auto& candidate = entries->path();
    if (candidate.filename().string().starts_with(prefix) && same_content(file, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::expected<fs::path, std::string> copy_damaged_file(const fs::path& file,
                                                       std::chrono::system_clock::time_point now) {
  // Holds the full file name, so copies of other files in the folder do not match, nor does the
  // damaged file itself.
  const std::string prefix = file.filename().string() + ".beschaedigt-";
  if (auto earlier = earlier_copy(file, prefix)) return *earlier;
  const std::string base = prefix + utc_stamp(now);
  std::error_code error;
  for (int n = 1; n <= kNamesPerSecond; ++n) {
    const fs::path copy = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    // With copy_options::none an existing target is an error instead of being overwritten, and
    // that error moves the loop to the next number.
    if (fs::copy_file(file, copy, fs::copy_options::none, error)) {
      fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, error);
      return copy;
    }
    // Any other failure, such as a full disk, is not a matter of the name, so no further one is
    // tried.
    if (error != std::errc::file_exists) return std::unexpected(error.message());
  }
  return std::unexpected(std::string("zu viele Kopien in dieser Sekunde"));
}

void DamagedFiles::keep(std::string_view log_target, const fs::path& file, std::string error) {
  DamagedFile kept{.file = file, .copy = {}, .error = std::move(error), .copy_error = {}};
  if (auto copy = copy_damaged_file(file, std::chrono::system_clock::now())) {
    kept.copy = std::move(*copy);
    log::warn(log_target, "Beschädigte Datei aufbewahrt",
              {{"datei", kept.file}, {"kopie", kept.copy}, {"error", kept.error}});
  } else {
    kept.copy_error = std::move(copy.error());
    log::error(log_target, "Beschädigte Datei liess sich nicht aufbewahren",
               {{"datei", kept.file}, {"error", kept.error}, {"grund", kept.copy_error}});
  }
  // Taken only now, so copying and logging do not hold up other threads.
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(kept));
}

std::vector<DamagedFile> DamagedFiles::list() const {
  std::lock_guard lock(mutex_);
  return files_;
}

}  // namespace zarvo
