#include "lib/migrate_data_folder.hpp"

#include <system_error>
#include <vector>

#include "base/log.hpp"
#include "base/os_error.hpp"
#include "lib/logging_setup.hpp"
#include "platform/data_folders.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;

// An error while looking counts as absence, as it does for the target.
bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool anything_at(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// A move that failed leaves the earlier folder in place, and the start goes
// on to create the current one (its log folder first). Such a folder, still
// without settings, does not stop the next start from trying again.
bool left_by_a_failed_move(const fs::path& current) {
  return is_folder(current) && !anything_at(current / "settings.json");
}

// A name beside `path` that nothing holds yet: "stats.json.alt", then
// "stats.json.alt2", ...
fs::path free_name_beside(const fs::path& path) {
  fs::path candidate = path;
  candidate += ".alt";
  for (int n = 2; anything_at(candidate); ++n) {
    candidate = path;
    candidate += ".alt" + std::to_string(n);
  }
  return candidate;
}

bool written_later(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const auto a_time = fs::last_write_time(a, error);
  if (error) return false;
  const auto b_time = fs::last_write_time(b, error);
  return !error && a_time > b_time;
}

// Both folders hold an entry of this name: the one written last keeps the
// name, the other stays beside it, so the merge loses nothing of either.
std::error_code keep_both(const fs::path& entry, const fs::path& there) {
  std::error_code error;
  if (written_later(entry, there)) {
    fs::rename(there, free_name_beside(there), error);
    if (!error) fs::rename(entry, there, error);
  } else {
    fs::rename(entry, free_name_beside(there), error);
  }
  return error;
}

// Hands everything `from` holds over to `into`: where `into` lacks an
// entry it moves across, folders that both hold are merged alike, and any
// other clash keeps both entries.
std::error_code fold_into(const fs::path& from, const fs::path& into) {
  std::error_code error;
  std::vector<fs::path> entries;  // listed first: the loop moves them away
  for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error))
    entries.push_back(entry->path());
  for (const auto& entry : entries) {
    if (error) break;
    const fs::path there = into / entry.filename();
    if (!anything_at(there))
      fs::rename(entry, there, error);
    else if (is_folder(entry) && is_folder(there))
      error = fold_into(entry, there);
    else
      error = keep_both(entry, there);
  }
  if (!error) fs::remove(from, error);  // empty now; a folder with anything left fails here
  return error;
}

}  // namespace

DataFolderMigration migrate_data_folder(const std::optional<fs::path>& data_root) {
  if (!data_root) return NoDataRoot{};
  const fs::path earlier = *data_root / kEarlierAppFolderName;
  const fs::path current = *data_root / platform::kAppFolderName;
  if (!is_folder(earlier)) return DataFolderNotMoved{};
  const bool retry = anything_at(current);
  if (retry && !left_by_a_failed_move(current)) return DataFolderNotMoved{};
  std::error_code error;
  fs::create_directories(current.parent_path(), error);
  if (error) return DataFolderMoveFailed{"Zielverzeichnis nicht anlegbar: " + os_error_text(error.value())};
  // The earlier folder takes in what the current one gathered since, so
  // that the move itself stays one rename of the earlier folder.
  if (retry) error = fold_into(current, earlier);
  if (!error) fs::rename(earlier, current, error);
  if (error) return DataFolderMoveFailed{"Umbenennen fehlgeschlagen: " + os_error_text(error.value())};
  return DataFolderMoved{earlier, current};
}

void log_data_folder_migration(const DataFolderMigration& migration) {
  if (const auto* moved = std::get_if<DataFolderMoved>(&migration)) {
    log::info(kLibLogTarget, "Anwendungsdaten umgezogen", {{"von", moved->von}, {"nach", moved->nach}});
  } else if (const auto* failed = std::get_if<DataFolderMoveFailed>(&migration)) {
    log::error(kLibLogTarget, "Umzug der Anwendungsdaten fehlgeschlagen — die alten Daten liegen unverändert weiter",
               {{"grund", failed->grund}});
  }
}

}  // namespace zarvo::lib
