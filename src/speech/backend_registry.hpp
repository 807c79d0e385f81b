#pragma once
// ggml's compute back ends are separate libraries that nobody loads for us:
// libwhisper never does, and creating a context without any registered back
// end aborts the process. They are registered once per process from the
// folder that holds libwhisper.so.

#include <filesystem>
#include <vector>

#include "base/result.hpp"
#include "speech/compute_backend.hpp"

namespace zarvo::speech {

inline constexpr const char* kCudaBackendFile = "libggml-cuda.so";

// Where the CUDA build finds its back end and the CUDA runtime it needs.
struct CudaBackendPlaces {
  // The build's own folder, which holds libggml-cuda.so.
  std::filesystem::path backend_dir;
  // The installed runtime's libraries, by path: the loader does not look in
  // the shared CUDA folder by itself.
  std::vector<std::filesystem::path> runtime_libraries;
};

// Registers the back ends once; later calls do nothing (a second
// registration would list the processor twice). The CUDA build first
// registers libggml-cuda.so: it comes first among the devices. Without
// NVIDIA's libraries, or when they find no card, the build says so and runs
// on the processor.
void register_backends(ComputeBackend compiled, const CudaBackendPlaces& cuda = {});

// Whether the CUDA back end was registered with at least one device: only
// then can a model use the graphics card.
bool cuda_device_registered();

// Succeeds when at least one back end is registered; otherwise
// `backend_unavailable`, so that no library call gets to abort the process.
Result<void> require_backend();

// The folder of the loaded libwhisper.so.
std::filesystem::path speech_library_dir();

}  // namespace zarvo::speech
