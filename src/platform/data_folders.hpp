#pragma once
// Where the program keeps its files. The Windows names stay the first choice
// so a user (or a test) can point the program elsewhere; then the XDG chain.
// Never a shared temporary folder: other users could plant files there.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zarvo::platform {

// Why nothing can be stored when none of the roots is set.
inline constexpr std::string_view kNoDataFolderText =
    "Kein Datenverzeichnis: weder APPDATA noch XDG_CONFIG_HOME noch HOME ist gesetzt";

// APPDATA when set, else $XDG_CONFIG_HOME, else ~/.config. None when neither
// these variables nor HOME are set.
std::optional<std::filesystem::path> roaming_data_root();

// LOCALAPPDATA when set, else $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> local_data_root();

// The program's own data folder: "de.zarvo.voice" in the roaming root.
std::optional<std::filesystem::path> app_data_dir();

inline constexpr const char* kAppFolderName = "de.zarvo.voice";

}  // namespace zarvo::platform
