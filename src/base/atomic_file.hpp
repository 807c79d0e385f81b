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

// The program's own files and the folders it makes for them are the user's
// alone: they name the user's programs, devices and words.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// `folder` with every missing parent, each made with kPrivateFolderMode; an
// existing folder is no error and keeps its mode.
FileResult create_private_folders(const std::filesystem::path& folder);

// The folder holding `path`, as create_private_folders makes it.
FileResult create_parent_folders(const std::filesystem::path& path);

// NAME with ".tmp" appended: settings.json -> settings.json.tmp.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

// Writes NAME.tmp (created or truncated, kPrivateFileMode when new),
// flushes it, renames it over NAME and flushes the folder; a folder flush
// that fails after the rename is logged, the save stands. The parent folder
// must exist.
FileResult save_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zarvo
