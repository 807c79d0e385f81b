#pragma once
// How far the cuBLAS runtime is installed, read from the files alone, and
// whether the NVIDIA driver is there.

#include <cstdint>
#include <string>
#include <string_view>

#include "speech/cuda/cuda_state.hpp"

namespace zarvo::speech::cuda {

enum class CudaRuntimeState : std::uint8_t { missing, partial, ready };

std::string_view runtime_state_word(CudaRuntimeState state);

struct CudaRuntimeFiles {
  std::string version;
  std::uint64_t download_bytes = 0;
  std::uint64_t installed_bytes = 0;
  std::uint64_t bytes_on_disk = 0;
  CudaRuntimeState state = CudaRuntimeState::missing;
  bool driver_present = false;
};

inline constexpr std::string_view kNvidiaDriverLibrary = "libcuda.so.1";
inline constexpr const char* kLibraryPathVariable = "LD_LIBRARY_PATH";

// The driver library as a regular file (links followed) where the loader
// finds it: a folder of the search variable or a system library folder.
bool nvidia_driver_present(const CudaConfig& config);

// Never fails: unreadable entries count as absent.
CudaRuntimeFiles cuda_runtime_status(const CudaConfig& config);

}  // namespace zarvo::speech::cuda
