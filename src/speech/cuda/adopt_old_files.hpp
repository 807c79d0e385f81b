#pragma once
// Earlier versions of the program kept the runtime libraries in the
// program's own folder; both builds now share one folder for them.

#include "speech/cuda/cuda_state.hpp"

namespace zarvo::speech::cuda {

// Moves both runtime files from the program folder into the shared folder;
// true when both were moved. Never fails: what goes wrong is logged.
bool adopt_old_cuda_files(const CudaConfig& config);

// The start-up's call: logs "Altbestand zusammengeführt" after a take-over.
void adopt_old_cuda_files_at_start(const CudaConfig& config);

}  // namespace zarvo::speech::cuda
