/*
 * Builds an xz-compressed tar archive wholly in memory: libarchive hands its finished blocks to
 * append, which adds them to the result string. The order is fixed: filter and format, then open,
 * then a header and any data per entry, then close.
 */
#include "support/test_tar.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>

namespace zarvo::testing {
namespace {

// Returning the full size tells libarchive that the whole block was taken.
la_ssize_t append(archive*, void* out, const void* bytes, std::size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return static_cast<la_ssize_t>(size);
}

// Warnings pass. ARCHIVE_WARN is -20, so ARCHIVE_FAILED at -25 throws while ARCHIVE_OK at 0 does
// not.
void check(archive* writer, int result, const std::string& step) {
  if (result < ARCHIVE_WARN) {
    const char* text = archive_error_string(writer);
    throw std::runtime_error(step + ": " + (text != nullptr ? text : "unknown"));
  }
}

}  // namespace

std::string tar_xz(const std::vector<TarEntry>& entries) {
  std::string out;
  // Declared after `out` so that it is freed first: freeing may still call append.
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
  check(writer.get(), archive_write_add_filter_xz(writer.get()), "xz");
  check(writer.get(), archive_write_set_format_pax_restricted(writer.get()), "tar");
  check(writer.get(), archive_write_open(writer.get(), &out, nullptr, append, nullptr), "open");
  for (const auto& item : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    archive_entry_set_perm(entry.get(), 0644);
    switch (item.kind) {
      case TarEntry::Kind::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The size goes into the header, ahead of the data, so it must be known here.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.bytes.size()));
        break;
      case TarEntry::Kind::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), item.bytes.c_str());
        break;
      case TarEntry::Kind::hardlink:
        // A hard link is a regular entry that names its target and carries no data.
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), item.bytes.c_str());
        break;
    }
    check(writer.get(), archive_write_header(writer.get(), entry.get()), "header of " + item.path);
    if (item.kind == TarEntry::Kind::file && !item.bytes.empty()) {
      if (archive_write_data(writer.get(), item.bytes.data(), item.bytes.size()) < 0)
        check(writer.get(), ARCHIVE_FATAL, "data of " + item.path);
    }
  }
  // Closing writes out what is still buffered and the end of the archive; before it `out` is
  // incomplete.
  check(writer.get(), archive_write_close(writer.get()), "close");
  return out;
}

}  // namespace zarvo::testing
