#pragma once
// The managed state of the cuBLAS runtime: where its files go and are looked
// for, where it is downloaded from, and the slot of the running installation.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "speech/cuda/cublas_release.hpp"
#include "speech/download/run_slot.hpp"

namespace zarvo::speech::cuda {

struct CudaConfig {
  std::filesystem::path shared_dir;
  // Empty when the running executable's folder cannot be determined.
  std::filesystem::path program_dir;
  // Where the system's dynamic loader looks without being told: the place
  // of the driver library and the first stop after the program's folder.
  std::vector<std::filesystem::path> system_library_dirs = default_system_library_dirs();
  CublasRelease release = builtin_cublas_release();
  // Scheme and host of NVIDIA's download server.
  std::string download_base = std::string(kNvidiaDownloadBase);

  static std::vector<std::filesystem::path> default_system_library_dirs();
};

struct CudaState {
  explicit CudaState(CudaConfig cuda_config) : config(std::move(cuda_config)) {}

  const CudaConfig config;
  download::RunSlot install_cancel;
};

// "Zarvo Dedev/cuda" in the local data folder; none when there is no such
// folder. Nothing is created.
std::optional<std::filesystem::path> shared_cuda_dir();

// The running executable and its folder; empty when they cannot be
// determined.
std::filesystem::path running_executable();
std::filesystem::path running_program_dir();

// Component-wise equality of two folder paths.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// A regular file there, links followed; any error means no.
bool regular_file_exists(const std::filesystem::path& path);

// The runtime's libraries where the installer places them.
std::vector<std::filesystem::path> shared_runtime_libraries(const CudaConfig& config);

// The folder rule: the shared folder, or the program folder without one.
CudaConfig cuda_config_for(std::filesystem::path program_dir);

}  // namespace zarvo::speech::cuda
