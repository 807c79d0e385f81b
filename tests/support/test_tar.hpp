#pragma once
// Small .tar.xz archives made with libarchive for a test, entry by entry.

#include <string>
#include <vector>

namespace zarvo::testing {

struct TarEntry {
  enum class Kind { file, symlink, hardlink };
  std::string path;
  // The content of a file; the target of a link.
  std::string bytes;
  Kind kind = Kind::file;
};

// The archive's bytes; throws when libarchive cannot make it.
std::string tar_xz(const std::vector<TarEntry>& entries);

}  // namespace zarvo::testing
