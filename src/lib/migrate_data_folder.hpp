#pragma once
// Start-up step 1: an earlier data folder "de.tavrix.app" takes the current
// name before anything creates the current folder. Logging does not exist
// yet, so the outcome is kept and logged later.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace zarvo::lib {

inline constexpr const char* kEarlierAppFolderName = "de.tavrix.app";

struct DataFolderMoved {
  std::filesystem::path von;
  std::filesystem::path nach;
};
// Nothing to do: no earlier folder, or the current one exists already and
// is more than what a failed move left behind.
struct DataFolderNotMoved {};
struct DataFolderMoveFailed {
  std::string grund;
};
// No folder for the program's data at all.
struct NoDataRoot {};

using DataFolderMigration = std::variant<DataFolderMoved, DataFolderNotMoved, DataFolderMoveFailed, NoDataRoot>;

// `data_root` is the folder that holds the program's data folder. Never logs.
DataFolderMigration migrate_data_folder(const std::optional<std::filesystem::path>& data_root);

// "Anwendungsdaten umgezogen" or the ERROR of a failed move; nothing else.
void log_data_folder_migration(const DataFolderMigration& migration);

}  // namespace zarvo::lib
