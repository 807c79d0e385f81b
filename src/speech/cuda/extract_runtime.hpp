#pragma once
// Taking the runtime libraries out of a checked .tar.xz archive, flat into
// the shared folder. Blocking: one job on the blocking pool.

#include <cstdint>
#include <filesystem>

#include "base/result.hpp"
#include "speech/cuda/cublas_release.hpp"

namespace zarvo::speech::cuda {

// Larger than any library NVIDIA ships; an entry stating more is refused,
// so that a small archive cannot fill the disk.
inline constexpr std::uint64_t kMaxRuntimeFileBytes = std::uint64_t{2} << 30;

// Reads only the archive's named entries, matched by their exact full
// paths, and only regular files among them (never a link). Each goes to
// NAME.part, made afresh, and is then renamed over NAME; the files are
// placed as the archive holds them, and one that is missing fails after the
// others are placed.
Result<void> extract_cuda_files(const RuntimeArchive& archive, const std::filesystem::path& shared_dir,
                                const std::filesystem::path& archive_path);

}  // namespace zarvo::speech::cuda
