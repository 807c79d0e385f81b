#pragma once
// Small ZIP archives made with libzip for a test, entry by entry.

#include <filesystem>
#include <string>
#include <vector>

namespace zarvo::testing {

struct ZipEntry {
  std::string path;
  std::string bytes;
  // Marked as a symbolic link whose target is `bytes`.
  bool link = false;
};

// Replaces the file; throws when the archive cannot be made.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace zarvo::testing
