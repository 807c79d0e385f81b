#include "speech/cuda/extract_runtime.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBlock = 1 << 20;

struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveClose>;

struct EntryClose {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryClose>;

Result<Archive> open_archive(const fs::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(AppError::internal("Archiv nicht lesbar: " + text));
  }
  return Archive(archive);
}

// A link entry would hold a path instead of a library.
bool is_link_entry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// An open entry and the size the archive's directory gives it.
struct OpenEntry {
  Entry entry;
  std::uint64_t size;
};

Result<OpenEntry> open_entry(zip_t* archive, const std::string& path) {
  const auto missing = [&](std::string_view reason) {
    return fail(AppError::internal(fmt::format("Im Archiv fehlt {}: {}", path, reason)));
  };
  const zip_int64_t index = zip_name_locate(archive, path.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return missing(zip_strerror(archive));
  if (is_link_entry(archive, static_cast<zip_uint64_t>(index))) return missing("the entry is a symbolic link");
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) return missing(zip_strerror(archive));
  // No runtime library is larger than the whole runtime.
  if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kCublasInstalledBytes)
    return missing("the entry's size is not usable");
  zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (entry == nullptr) return missing(zip_strerror(archive));
  return OpenEntry{Entry(entry), stat.size};
}

std::expected<void, std::string> write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(os_error_text(errno));
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// The entry's data up to the size the directory gives it: a decompressor
// that yields more is not followed (a small archive could fill the disk).
std::expected<void, std::string> copy_entry(const OpenEntry& entry, int fd) {
  std::vector<char> buffer(kCopyBlock);
  std::uint64_t copied = 0;
  for (;;) {
    const zip_int64_t read = zip_fread(entry.entry.get(), buffer.data(), buffer.size());
    if (read < 0) return std::unexpected(std::string(zip_file_strerror(entry.entry.get())));
    if (read == 0) return {};
    copied += static_cast<std::uint64_t>(read);
    if (copied > entry.size)
      return std::unexpected("the entry holds more than its stated " + std::to_string(entry.size) + " bytes");
    if (auto written = write_all(fd, buffer.data(), static_cast<std::size_t>(read)); !written) return written;
  }
}

// The temporary file is made afresh and never through a link, so nothing
// planted under its name can redirect the write out of the folder.
int create_temporary(const fs::path& path) {
  (void)::unlink(path.c_str());
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

Result<void> place_entry(zip_t* archive, const std::string& entry_path, const fs::path& shared_dir) {
  const auto name = runtime_file_name(entry_path);
  const auto target = shared_dir / name;
  auto temporary = target;
  temporary += ".part";

  auto entry = open_entry(archive, entry_path);
  if (!entry) return fail(entry.error());
  const int fd = create_temporary(temporary);
  if (fd < 0) return fail(AppError::internal(fmt::format("{} nicht schreibbar: {}", name, os_error_text(errno))));
  auto copied = copy_entry(*entry, fd);
  if (::close(fd) != 0 && copied) copied = std::unexpected(os_error_text(errno));
  if (!copied) return fail(AppError::internal(fmt::format("{} nicht entpackbar: {}", name, copied.error())));
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail(AppError::internal(fmt::format("{} nicht ablegbar: {}", name, os_error_text(errno))));
  }
  log::info(kCudaLogTarget, "CUDA-Bibliothek abgelegt", {{"datei", target}});
  return {};
}

}  // namespace

Result<void> extract_cuda_files(const CublasRelease& release, const fs::path& shared_dir,
                                const fs::path& archive_path) {
  auto archive = open_archive(archive_path);
  if (!archive) return fail(archive.error());
  for (const auto& entry_path : release.files) {
    if (auto placed = place_entry(archive->get(), entry_path, shared_dir); !placed) return placed;
  }
  return {};
}

}  // namespace zarvo::speech::cuda
