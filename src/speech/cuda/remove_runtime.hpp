#pragma once
// Removing the installed runtime libraries and an unfinished archive.

#include "base/result.hpp"
#include "speech/cuda/cuda_state.hpp"

namespace zarvo::speech::cuda {

// Deletes the runtime files in the shared folder, then those in the program
// folder, then the partial archive. A file that cannot be deleted ends the
// removal with `internal` "Löschen fehlgeschlagen: {}".
Result<void> remove_cuda_runtime(const CudaConfig& config);

}  // namespace zarvo::speech::cuda
