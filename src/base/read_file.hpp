#pragma once
// Reading a whole file, telling "not there" apart from other failures.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zarvo {

struct FileReadError {
  // The file or a folder on its path does not exist.
  bool not_found = false;
  // The file is longer than the reader's limit; nothing was read.
  bool too_large = false;
  // The system's text with " (os error N)", or the UTF-8 complaint.
  std::string text;
};

std::expected<std::string, FileReadError> read_file_bytes(const std::filesystem::path& path);

inline constexpr std::uint64_t kNoReadLimit = UINT64_MAX;

// Like read_file_bytes, but only from a regular file: a FIFO or a device in
// its place would hold the read for ever or never end. A file of more than
// `limit` bytes is not read (too_large).
std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path,
                                                            std::uint64_t limit = kNoReadLimit);

// Like read_file_bytes, and the bytes must be well-formed UTF-8.
std::expected<std::string, FileReadError> read_text_file(const std::filesystem::path& path);

inline constexpr std::string_view kNotRegularText = "keine gewöhnliche Datei";
inline constexpr const char* kInvalidUtf8Text = "stream did not contain valid UTF-8";

}  // namespace zarvo
