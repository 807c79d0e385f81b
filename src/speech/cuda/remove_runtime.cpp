/*
 * Gathers the library paths, shared folder first, and unlinks them in turn until one fails for a
 * reason other than absence; partial archives follow only when the libraries are gone.
 */
#include "speech/cuda/remove_runtime.hpp"

#include <unistd.h>
#include <cerrno>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> runtime_files(const CudaConfig& config) {
  auto files = shared_runtime_libraries(config);
  // With one folder serving as both, the names would only be listed twice.
  if (!same_folder(config.program_dir, config.shared_dir)) {
    for (const auto& name : runtime_file_names(config.release)) files.push_back(config.program_dir / name);
  }
  return files;
}

}  // namespace

Result<void> remove_cuda_runtime(const CudaConfig& config) {
  for (const auto& file : runtime_files(config)) {
    if (::unlink(file.c_str()) != 0) {
      // An absent file counts as removed, so a removal that stopped halfway can be repeated.
      if (errno == ENOENT) continue;
      return fail(AppError::internal("Löschen fehlgeschlagen: " + os_error_text(errno)));
    }
    log::info(kCudaLogTarget, "CUDA-Bibliothek entfernt", {{"datei", file}});
  }
  for (const auto& archive : config.release.archives) {
    (void)::unlink((config.shared_dir / partial_archive_name(archive)).c_str());
  }
  return {};
}

}  // namespace zarvo::speech::cuda
