#include "speech/cuda/extract_runtime.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/zip_entries.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

Result<zip::Archive> open_archive(const fs::path& path) {
  auto archive = zip::open_archive(path);
  if (!archive) return fail(AppError::internal("Archiv nicht lesbar: " + archive.error()));
  return std::move(*archive);
}

Result<zip::OpenEntry> open_entry(zip_t* archive, const std::string& path) {
  const auto missing = [&](std::string_view reason) {
    return fail(AppError::internal(fmt::format("Im Archiv fehlt {}: {}", path, reason)));
  };
  const zip_int64_t index = zip_name_locate(archive, path.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return missing(zip_strerror(archive));
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip::is_link_entry(archive, at)) return missing("the entry is a symbolic link");
  // No runtime library is larger than the whole runtime.
  auto entry = zip::open_entry(archive, at, kCublasInstalledBytes);
  if (!entry) return missing(entry.error());
  return std::move(*entry);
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
  auto copied = zip::copy_entry(*entry, fd);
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
