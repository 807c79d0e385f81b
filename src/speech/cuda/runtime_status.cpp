#include "speech/cuda/runtime_status.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

// Any entry whose metadata can be read counts, whatever its kind.
std::optional<std::uint64_t> entry_size(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  if (error || !fs::exists(status)) return std::nullopt;
  if (!fs::is_regular_file(status)) return 0;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// The folders of the loader's search variable, in its order; an empty
// element stands for the current folder, as the loader reads it.
std::vector<fs::path> library_path_folders() {
  const char* value = std::getenv(kLibraryPathVariable);
  if (value == nullptr) return {};
  std::vector<fs::path> folders;
  std::string_view rest(value);
  for (;;) {
    const auto colon = rest.find(':');
    folders.emplace_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

// The loader's order: the program's folder, the system folders, then the
// search variable.
std::vector<fs::path> search_folders(const CudaConfig& config) {
  std::vector<fs::path> folders{config.program_dir};
  folders.insert(folders.end(), config.system_library_dirs.begin(), config.system_library_dirs.end());
  const auto from_variable = library_path_folders();
  folders.insert(folders.end(), from_variable.begin(), from_variable.end());
  return folders;
}

bool found_in_any(const std::vector<fs::path>& folders, std::string_view name) {
  return std::ranges::any_of(folders, [&](const fs::path& folder) { return regular_file_exists(folder / name); });
}

}  // namespace

std::string_view runtime_state_word(CudaRuntimeState state) {
  switch (state) {
    case CudaRuntimeState::missing: return "missing";
    case CudaRuntimeState::partial: return "partial";
    case CudaRuntimeState::ready: return "ready";
  }
  return "missing";
}

bool nvidia_driver_present(const CudaConfig& config) {
  auto folders = library_path_folders();
  folders.insert(folders.end(), config.system_library_dirs.begin(), config.system_library_dirs.end());
  return found_in_any(folders, kNvidiaDriverLibrary);
}

CudaRuntimeFiles cuda_runtime_status(const CudaConfig& config) {
  const auto names = runtime_file_names(config.release);
  std::uint64_t in_shared_folder = 0;
  std::size_t found = 0;
  for (const auto& name : names) {
    if (const auto size = entry_size(config.shared_dir / name)) {
      in_shared_folder += *size;
      ++found;
    }
  }
  // The shared folder is not searched again: one file there and the other
  // elsewhere is not a runtime the loader would find whole.
  const bool ready = found == names.size() ||
                     std::ranges::all_of(names, [&, folders = search_folders(config)](const std::string& name) {
                       return found_in_any(folders, name);
                     });
  std::uint64_t partial_size = 0;
  for (const auto& archive : config.release.archives) {
    partial_size += entry_size(config.shared_dir / partial_archive_name(archive)).value_or(0);
  }

  CudaRuntimeFiles files;
  files.version = config.release.version;
  files.download_bytes = download_bytes(config.release);
  files.installed_bytes = kCublasInstalledBytes;
  files.state =
      ready ? CudaRuntimeState::ready : (partial_size > 0 ? CudaRuntimeState::partial : CudaRuntimeState::missing);
  files.bytes_on_disk = ready ? in_shared_folder : partial_size;
  files.driver_present = nvidia_driver_present(config);
  return files;
}

}  // namespace zarvo::speech::cuda
