/*
 * Extracts single ZIP entries in blocks of fixed size. A caller opens the archive, opens an entry
 * by index under a size limit, and copies it into a descriptor. The stated size travels along in
 * OpenEntry and caps the copy.
 */
#include "base/zip_entries.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/os_error.hpp"
#include "base/unique_fd.hpp"

namespace zarvo::zip {
namespace {

// Big enough to keep the system calls few, small enough for many entries.
constexpr std::size_t kCopyBlock = 64 << 10;

}  // namespace

std::expected<Archive, std::string> open_archive(const std::filesystem::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    // Without an archive there is nothing to ask for an error text, so a temporary error object
    // translates the code. The text is copied into a string before zip_error_fini releases it.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(text));
  }
  return Archive(archive);
}

std::expected<OpenEntry, std::string> open_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_size) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return std::unexpected(std::string(zip_strerror(archive)));
  // The size field means something only when its valid bit is set. A size equal to max_size still
  // passes.
  if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > max_size) {
    return std::unexpected(std::string("the entry's size is not usable"));
  }
  zip_file_t* entry = zip_fopen_index(archive, index, 0);
  if (entry == nullptr) return std::unexpected(std::string(zip_strerror(archive)));
  return OpenEntry{std::unique_ptr<zip_file_t, EntryClose>(entry), stat.size};
}

std::expected<void, std::string> copy_entry(const OpenEntry& entry, int fd) {
  // Left unset: a small entry touches only the bytes it fills.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBlock);
  std::uint64_t copied = 0;
  for (;;) {
    const zip_int64_t read = zip_fread(entry.entry.get(), buffer.get(), kCopyBlock);
    if (read < 0) return std::unexpected(std::string(zip_file_strerror(entry.entry.get())));
    if (read == 0) return {};
    copied += static_cast<std::uint64_t>(read);
    // Checked before the write, so a block that crosses the limit never reaches fd. With a stated
    // size of 100000, a first block of 65536 is written; a second of 40000 makes 105536 and fails.
    // Blocks written earlier stay in the file.
    if (copied > entry.size)
      return std::unexpected("the entry holds more than its stated " + std::to_string(entry.size) + " bytes");
    const std::string_view piece(buffer.get(), static_cast<std::size_t>(read));
    if (auto written = write_all(fd, piece); !written) return std::unexpected(os_error_text(written.error()));
  }
}

int open_for_writing(const std::filesystem::path& path) {
  // Gives the raw descriptor, which the caller must close, or -1 with errno set, as when the last
  // path component is a symbolic link.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace zarvo::zip
