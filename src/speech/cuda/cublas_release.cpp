/*
 * Describes the pinned CUDA runtime release and derives file names and sizes from such a
 * description. The release is plain data, and the helpers take it as a parameter, so they work the
 * same for a different release. The order of archives and files in the table carries through to
 * the list of names.
 */
#include "speech/cuda/cublas_release.hpp"

namespace zarvo::speech::cuda {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const CublasRelease& builtin_cublas_release() {
  // NVIDIA's redistributable manifest of CUDA 12.9.1 gives these archives,
  // digests and sizes. libggml-cuda.so asks for the sonames, so the
  // versioned files are placed under them.
  static const CublasRelease release{
      .version = "12.9.1.4",
      .archives =
          {
              {
                  .url_path = "/compute/cuda/redist/libcublas/linux-x86_64/"
                              "libcublas-linux-x86_64-12.9.1.4-archive.tar.xz",
                  .sha256 = "546addc4a9d82b8f23aa9ba9274b6bc0429a63008a31c759884ac24880796057",
                  .size_bytes = 933611504,
                  .files = {{"libcublas-linux-x86_64-12.9.1.4-archive/lib/libcublas.so.12.9.1.4", "libcublas.so.12"},
                            {"libcublas-linux-x86_64-12.9.1.4-archive/lib/libcublasLt.so.12.9.1.4",
                             "libcublasLt.so.12"}},
              },
              {
                  .url_path = "/compute/cuda/redist/cuda_cudart/linux-x86_64/"
                              "cuda_cudart-linux-x86_64-12.9.79-archive.tar.xz",
                  .sha256 = "1f6ad42d4f530b24bfa35894ccf6b7209d2354f59101fd62ec4a6192a184ce99",
                  .size_bytes = 1514676,
                  .files = {{"cuda_cudart-linux-x86_64-12.9.79-archive/lib/libcudart.so.12.9.79", "libcudart.so.12"}},
              },
          },
  };
  return release;
}

// For the built-in release this gives libcublas.so.12, libcublasLt.so.12 and libcudart.so.12, in
// that order.
std::vector<std::string> runtime_file_names(const CublasRelease& release) {
  std::vector<std::string> names;
  for (const auto& archive : release.archives) {
    for (const auto& file : archive.files) names.push_back(file.name);
  }
  return names;
}

// The sum covers the compressed archives, not the unpacked libraries: 933611504 + 1514676 =
// 935126180 bytes for the built-in release.
std::uint64_t download_bytes(const CublasRelease& release) {
  std::uint64_t total = 0;
  for (const auto& archive : release.archives) total += archive.size_bytes;
  return total;
}

std::string partial_archive_name(const RuntimeArchive& archive) {
  const auto slash = archive.url_path.rfind('/');
  // Everything after the last slash is kept, for example
  // "cuda_cudart-linux-x86_64-12.9.79-archive.tar.xz.part". A path without a slash is used whole.
  return archive.url_path.substr(slash == std::string::npos ? 0 : slash + 1) + ".part";
}

}  // namespace zarvo::speech::cuda
