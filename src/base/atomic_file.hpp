#pragma once
// Saving a file so that readers only ever see the old or the new content:
// the bytes go to NAME.tmp, are flushed to the disk and then renamed over
// NAME, and the folder is flushed so that the rename outlives a power loss.
// A failure before the rename leaves NAME as it was (NAME.tmp may remain).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zarvo {

// Failures carry the system's text with " (os error N)".
using FileResult = std::expected<void, std::string>;

// The folder holding `path`, with every missing parent; an existing folder
// is no error.
FileResult create_parent_folders(const std::filesystem::path& path);

// NAME with ".tmp" appended: settings.json -> settings.json.tmp.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

// Writes NAME.tmp (created or truncated), flushes it, renames it over NAME
// and flushes the folder. The parent folder must exist.
FileResult save_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zarvo
