#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "base/log.hpp"
#include "base/os_error.hpp"
#include "base/thread_role.hpp"
#include "base/unique_fd.hpp"

namespace zarvo {
namespace {

std::unexpected<std::string> os_failure(int code) { return std::unexpected(os_error_text(code)); }

FileResult write_and_flush(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode));
  if (!fd) return os_failure(errno);
  FileResult result;
  if (auto written = write_all(fd.get(), bytes); !written) result = os_failure(written.error());
  if (result && ::fsync(fd.get()) != 0) result = os_failure(errno);
  if (auto closed = fd.close(); !closed && result) result = os_failure(closed.error());
  return result;
}

// A rename lives in the folder's entries, which the disk may still lose
// until the folder itself is flushed.
FileResult flush_folder(const std::filesystem::path& path) {
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_failure(errno);
  if (::fsync(fd.get()) != 0) return os_failure(errno);
  return {};
}

}  // namespace

FileResult create_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = create_private_folders(folder.parent_path()); !parent) return parent;
  }
  if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return os_failure(errno);
  if (!std::filesystem::is_directory(folder, ec)) return os_failure(ENOTDIR);
  return {};
}

FileResult create_parent_folders(const std::filesystem::path& path) {
  return create_private_folders(path.parent_path());
}

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
  auto tmp = path;
  tmp += ".tmp";
  return tmp;
}

FileResult save_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // Two flushes to the disk, which can take seconds on a busy one.
  check_blocking_allowed("Plattenschreiben");
  const auto tmp = temporary_path_for(path);
  if (auto written = write_and_flush(tmp, bytes); !written) return written;
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return os_failure(errno);
  // The new content is in place and every reader sees it; only its survival
  // of a power loss is less certain, which is no failed save.
  if (auto flushed = flush_folder(path); !flushed) {
    log::warn(kFileLogTarget, "Ordner nach dem Speichern nicht auf die Platte geschrieben",
              {{"datei", path}, {"error", flushed.error()}});
  }
  return {};
}

}  // namespace zarvo
