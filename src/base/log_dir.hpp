#pragma once
// The log folder of this run, set once at start-up (none when there is no
// file log) and read by the app information and the log upload.

#include <filesystem>
#include <optional>

namespace zarvo::log {

// The first call sets the cell and returns true; later calls change nothing.
bool set_log_dir(std::optional<std::filesystem::path> folder);
// None before it is set and when there is no log folder.
std::optional<std::filesystem::path> log_dir();

}  // namespace zarvo::log
