#pragma once
// Reading ZIP entries over libzip with the rules every extraction keeps: a
// link entry is recognised so it never becomes a link on disk, an entry is
// copied no further than the size the archive's directory states (libzip
// alone hands out more for an entry that lies about its size), and files are
// written without following a planted link.

#include <zip.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace zarvo::zip {

struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveClose>;

struct EntryClose {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// An open entry and the size the archive's directory gives it.
struct OpenEntry {
  std::unique_ptr<zip_file_t, EntryClose> entry;
  std::uint64_t size = 0;
};

// Failures carry libzip's text.
std::expected<Archive, std::string> open_archive(const std::filesystem::path& path);
// Refuses an entry whose stated size is unknown or above `max_size`.
std::expected<OpenEntry, std::string> open_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_size);
// The entry's data into `fd`, failing once it yields more than its size.
std::expected<void, std::string> copy_entry(const OpenEntry& entry, int fd);
// Opens `path` for writing, truncated, never through a link at its place.
int open_for_writing(const std::filesystem::path& path);

}  // namespace zarvo::zip
