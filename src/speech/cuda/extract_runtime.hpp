#pragma once
// Taking the two runtime libraries out of the checked archive, flat into the
// shared folder. Blocking: one job on the blocking pool.

#include <filesystem>

#include "base/result.hpp"
#include "speech/cuda/cublas_release.hpp"

namespace zarvo::speech::cuda {

// Reads only the release's entries, found by their exact full paths. Each
// goes to NAME.part first and is then renamed over NAME; a failure on the
// second file leaves the first one placed.
Result<void> extract_cuda_files(const CublasRelease& release, const std::filesystem::path& shared_dir,
                                const std::filesystem::path& archive);

}  // namespace zarvo::speech::cuda
