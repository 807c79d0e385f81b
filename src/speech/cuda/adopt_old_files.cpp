/*
 * Moves runtime libraries from the program folder to the shared folder by renaming them one by
 * one. All files must be present before the first one is touched, and the target folder is created
 * before the moves. Errors end in a warning and false, not in an exception from the file calls.
 */
#include "speech/cuda/adopt_old_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

}  // namespace

bool adopt_old_cuda_files(const CudaConfig& config) {
  // Without a shared folder the configuration uses the program folder for both; renaming files
  // onto themselves would then count as a take-over.
  if (same_folder(config.program_dir, config.shared_dir)) return false;
  const auto names = runtime_file_names(config.release);
  if (!std::ranges::all_of(names, [&](const auto& name) { return regular_file_exists(config.program_dir / name); })) {
    return false;
  }
  std::error_code error;
  fs::create_directories(config.shared_dir, error);
  if (error) {
    log::warn(kCudaLogTarget, "Ablageort nicht anlegbar", {{"error", os_error_text(error.value())}});
    return false;
  }
  // A rename only: a move the system refuses (across file systems) leaves
  // the files where the CUDA build still finds them.
  for (const auto& name : names) {
    const auto from = config.program_dir / name;
    const auto to = config.shared_dir / name;
    // errno belongs to this rename, so it is read before further system calls.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      log::warn(kCudaLogTarget, "Altbestand nicht verschiebbar — es wird geladen",
                {{"error", os_error_text(errno)}, {"datei", from}});
      return false;
    }
    log::info(kCudaLogTarget, "CUDA-Bibliothek in den gemeinsamen Ablageort verschoben", {{"von", from}, {"nach", to}});
  }
  return true;
}

void adopt_old_cuda_files_at_start(const CudaConfig& config) {
  // With an empty folder the file names would be looked up relative to the working directory.
  if (config.program_dir.empty()) return;
  if (adopt_old_cuda_files(config))
    log::info(kCudaLogTarget, "Altbestand zusammengeführt", {{"nach", config.shared_dir}});
}

}  // namespace zarvo::speech::cuda
