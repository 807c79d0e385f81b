#pragma once
// ggml's compute back ends are separate libraries that nobody loads for us:
// libwhisper never does, and creating a context without any registered back
// end aborts the process. They are registered once per process from the
// folder that holds libwhisper.so.

#include <filesystem>

#include "base/result.hpp"
#include "speech/compute_backend.hpp"

namespace zarvo::speech {

// Registers the back ends once; later calls do nothing (a second
// registration would list the processor twice). The CUDA build registers
// libggml-cuda.so first when it lies beside the library; without the CUDA
// runtime that load fails quietly and the processor remains.
void register_backends(ComputeBackend compiled);

// Succeeds when at least one back end is registered; otherwise
// `backend_unavailable`, so that no library call gets to abort the process.
Result<void> require_backend();

// The folder of the loaded libwhisper.so.
std::filesystem::path speech_library_dir();

}  // namespace zarvo::speech
