/*
 * Unpacks the listed libraries from a downloaded tar.xz archive into the shared folder. The
 * archive is read once from front to back, and each entry is compared with the files still wanted.
 * A match is checked, copied to a temporary file and then renamed to its final name. Failures come
 * back as an error result, and files placed before a failure stay where they are.
 */
#include "speech/cuda/extract_runtime.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBlock = 1 << 20;
constexpr std::size_t kReadBlock = 64 * 1024;

// Lets the unique_ptr release the libarchive reader on every return path, including a failed open.
struct ReaderFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

std::string reader_error(archive* reader) {
  const char* text = archive_error_string(reader);
  // libarchive may have no message to give, and building a string from a null pointer is
  // undefined.
  return text != nullptr ? text : "unknown archive error";
}

Result<Reader> open_archive(const fs::path& path) {
  Reader reader(archive_read_new());
  if (!reader) return fail(AppError::internal("Archiv nicht lesbar: " + os_error_text(ENOMEM)));
  // Only xz compression and the tar format are enabled, so the reader does not try libarchive's
  // other formats. Both must be set before the file is opened.
  archive_read_support_filter_xz(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), kReadBlock) != ARCHIVE_OK) {
    return fail(AppError::internal("Archiv nicht lesbar: " + reader_error(reader.get())));
  }
  return reader;
}

AppError missing(const RuntimeFile& file, std::string_view reason) {
  return AppError::internal(fmt::format("Im Archiv fehlt {}: {}", file.entry, reason));
}

// A link, or a hard link to another entry, would hold a path instead of a
// library.
std::optional<std::string_view> unusable_entry(archive_entry* entry) {
  if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr)
    return "the entry is not a regular file";
  // The stated size later serves as the limit for copying, so it must be present, not negative and
  // within the maximum. The sign is tested before the cast, which would turn -1 into a huge
  // number.
  if (archive_entry_size_is_set(entry) == 0 || archive_entry_size(entry) < 0 ||
      static_cast<std::uint64_t>(archive_entry_size(entry)) > kMaxRuntimeFileBytes)
    return "the entry's size is not usable";
  return std::nullopt;
}

// The entry's data up to the size its header states, never further.
std::expected<void, std::string> copy_entry(archive* reader, std::uint64_t size, int fd) {
  // The 1 MiB block lives on the heap and is reused for each read, so memory use does not grow
  // with the library's size.
  std::vector<char> buffer(kCopyBlock);
  std::uint64_t copied = 0;
  for (;;) {
    const la_ssize_t read = archive_read_data(reader, buffer.data(), buffer.size());
    // libarchive's warning and retry codes are negative too, so here they also end the copy as
    // errors.
    if (read < 0) return std::unexpected(reader_error(reader));
    if (read == 0) return {};
    copied += static_cast<std::uint64_t>(read);
    // The count is checked before writing, so the block that crosses the limit never reaches the
    // disk.
    if (copied > size)
      return std::unexpected("the entry holds more than its stated " + std::to_string(size) + " bytes");
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(read));
    if (auto written = write_all(fd, piece); !written) return std::unexpected(os_error_text(written.error()));
  }
}

// The temporary file is made afresh and never through a link, so nothing
// planted under its name can redirect the write out of the folder.
int create_temporary(const fs::path& path) {
  (void)::unlink(path.c_str());
  // O_EXCL refuses an existing name, which is why a leftover of an interrupted run is removed
  // first.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Expects the reader to stand at this entry's header with its data still unread. After a failure
// the ".part" file may remain; the next attempt removes it before creating its own.
Result<void> place_entry(archive* reader, archive_entry* entry, const RuntimeFile& file, const fs::path& shared_dir) {
  if (const auto reason = unusable_entry(entry)) return fail(missing(file, *reason));
  const auto target = shared_dir / file.name;
  auto temporary = target;
  temporary += ".part";
  UniqueFd fd(create_temporary(temporary));
  if (!fd) return fail(AppError::internal(fmt::format("{} nicht schreibbar: {}", file.name, os_error_text(errno))));
  auto copied = copy_entry(reader, static_cast<std::uint64_t>(archive_entry_size(entry)), fd.get());
  // Closing can report a write error that appeared late, so it counts as a failed copy. An earlier
  // copy error is kept, since it names the first cause.
  if (auto closed = fd.close(); !closed && copied) copied = std::unexpected(os_error_text(closed.error()));
  if (!copied) return fail(AppError::internal(fmt::format("{} nicht entpackbar: {}", file.name, copied.error())));
  // Source and target lie in the same folder, so the rename replaces an older library in one step.
  // Under the final name the loader does not meet a half-written file.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail(AppError::internal(fmt::format("{} nicht ablegbar: {}", file.name, os_error_text(errno))));
  }
  log::info(kCudaLogTarget, "CUDA-Bibliothek abgelegt", {{"datei", target}});
  return {};
}

}  // namespace

Result<void> extract_cuda_files(const RuntimeArchive& runtime_archive, const fs::path& shared_dir,
                                const fs::path& archive_path) {
  auto reader = open_archive(archive_path);
  TRY(reader);
  const auto& files = runtime_archive.files;
  std::vector<bool> placed(files.size(), false);
  std::size_t left = files.size();
  // Reading stops once the last wanted file is placed, so the rest of the archive is not unpacked.
  // An empty file list succeeds as soon as the archive opens.
  while (left > 0) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader->get(), &entry);
    if (next == ARCHIVE_EOF) break;
    // Codes below ARCHIVE_WARN mean that the header could not be read; a mere warning still gives
    // a usable entry and goes on.
    if (next < ARCHIVE_WARN) return fail(AppError::internal("Archiv nicht lesbar: " + reader_error(reader->get())));
    // The path can be null, and a string_view must not be built from a null pointer.
    const std::string_view path = archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry) : "";
    // A name that comes twice counts the first time only.
    for (std::size_t i = 0; i < files.size(); ++i) {
      // The full path inside the archive must match exactly; a file of the same name in another
      // folder is passed over.
      if (placed[i] || files[i].entry != path) continue;
      if (auto done = place_entry(reader->get(), entry, files[i], shared_dir); !done) return done;
      placed[i] = true;
      --left;
      // An entry's data can be read only once, so one entry serves a single listed file.
      break;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Reached with gaps only when the archive ended early; the first file missing in list order is
    // the one reported.
    if (!placed[i]) return fail(missing(files[i], "no such entry"));
  }
  return {};
}

}  // namespace zarvo::speech::cuda
