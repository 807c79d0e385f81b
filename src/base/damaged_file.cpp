#include "base/damaged_file.hpp"

#include <ctime>
#include <system_error>

#include "base/log.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

constexpr int kNamesPerSecond = 10;

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  const auto length = std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text, length);
}

}  // namespace

std::expected<fs::path, std::string> copy_damaged_file(const fs::path& file,
                                                       std::chrono::system_clock::time_point now) {
  const std::string base = file.filename().string() + ".beschaedigt-" + utc_stamp(now);
  std::error_code error;
  for (int n = 1; n <= kNamesPerSecond; ++n) {
    const fs::path copy = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    if (fs::copy_file(file, copy, fs::copy_options::none, error)) {
      fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, error);
      return copy;
    }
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
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(kept));
}

std::vector<DamagedFile> DamagedFiles::list() const {
  std::lock_guard lock(mutex_);
  return files_;
}

}  // namespace zarvo
