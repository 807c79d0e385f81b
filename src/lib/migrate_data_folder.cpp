#include "lib/migrate_data_folder.hpp"

#include <system_error>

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

}  // namespace

DataFolderMigration migrate_data_folder(const std::optional<fs::path>& data_root) {
  if (!data_root) return NoDataRoot{};
  const fs::path earlier = *data_root / kEarlierAppFolderName;
  const fs::path current = *data_root / platform::kAppFolderName;
  if (!is_folder(earlier) || anything_at(current)) return DataFolderNotMoved{};
  std::error_code error;
  fs::create_directories(current.parent_path(), error);
  if (error) return DataFolderMoveFailed{"Zielverzeichnis nicht anlegbar: " + os_error_text(error.value())};
  fs::rename(earlier, current, error);
  if (error) return DataFolderMoveFailed{"Umbenennen fehlgeschlagen: " + os_error_text(error.value())};
  return DataFolderMoved{earlier, current};
}

void log_data_folder_migration(const DataFolderMigration& migration) {
  if (const auto* moved = std::get_if<DataFolderMoved>(&migration)) {
    log::info(kLibLogTarget, "Anwendungsdaten umgezogen", {{"von", moved->von}, {"nach", moved->nach}});
  } else if (const auto* failed = std::get_if<DataFolderMoveFailed>(&migration)) {
    log::error(kLibLogTarget,
               "Umzug der Anwendungsdaten fehlgeschlagen — die alten Daten liegen unverändert weiter",
               {{"grund", failed->grund}});
  }
}

}  // namespace zarvo::lib
