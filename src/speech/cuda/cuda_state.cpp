/*
 * Works out the folders of the CUDA runtime and answers simple questions about paths in them. The
 * configuration starts from the program folder and prefers the shared folder when a local data
 * root exists. Lookups that fail give an empty path, no value or false instead of throwing file
 * system errors.
 */
#include "speech/cuda/cuda_state.hpp"

#include <system_error>

#include "platform/data_folders.hpp"

namespace zarvo::speech::cuda {

std::vector<std::filesystem::path> CudaConfig::default_system_library_dirs() {
  return {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib", "/lib"};
}

std::optional<std::filesystem::path> shared_cuda_dir() {
  auto root = platform::local_data_root();
  if (!root) return std::nullopt;
  return *root / "Zarvo Dedev" / "cuda";
}

std::filesystem::path running_executable() {
  std::error_code error;
  // On Linux this link names the running program's file. On failure the path is empty, and so is
  // its parent folder.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable;
}

std::filesystem::path running_program_dir() { return running_executable().parent_path(); }

bool regular_file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

namespace {

// "cuda/" and "cuda/." name the same folder as "cuda".
std::filesystem::path folder_form(const std::filesystem::path& path) {
  auto normal = path.lexically_normal();
  // Normalising "cuda/." leaves "cuda/", which has no file name; its parent is "cuda". The root
  // "/" has no relative part and stays as it is.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

// The comparison works on the text of the paths: links are not followed, and the folders need not
// exist.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return folder_form(a) == folder_form(b);
}

std::vector<std::filesystem::path> shared_runtime_libraries(const CudaConfig& config) {
  std::vector<std::filesystem::path> libraries;
  for (const auto& name : runtime_file_names(config.release)) libraries.push_back(config.shared_dir / name);
  return libraries;
}

CudaConfig cuda_config_for(std::filesystem::path program_dir) {
  CudaConfig config;
  // This copies program_dir when there is no shared folder, so it must come before the move below.
  config.shared_dir = shared_cuda_dir().value_or(program_dir);
  config.program_dir = std::move(program_dir);
  return config;
}

}  // namespace zarvo::speech::cuda
