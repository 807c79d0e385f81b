#include "speech/cuda/cublas_release.hpp"

namespace zarvo::speech::cuda {

const CublasRelease& builtin_cublas_release() {
  // The Linux build places the Linux libraries of the same release. The
  // digest must be pinned from NVIDIA's published archive before a real
  // installation can pass its check; until then every download is refused
  // as corrupt rather than used unchecked.
  static const CublasRelease release{
      .version = "13.6.0.2",
      .url_path = "/compute/cuda/redist/libcublas/linux-x86_64/libcublas-linux-x86_64-13.6.0.2-archive.zip",
      .sha256 = "0000000000000000000000000000000000000000000000000000000000000000",
      .files = {"libcublas-linux-x86_64-13.6.0.2-archive/lib/libcublas.so.13",
                "libcublas-linux-x86_64-13.6.0.2-archive/lib/libcublasLt.so.13"},
      .size_bytes = 393706755,
  };
  return release;
}

std::string runtime_file_name(std::string_view entry) {
  const auto slash = entry.rfind('/');
  return std::string(slash == std::string_view::npos ? entry : entry.substr(slash + 1));
}

std::vector<std::string> runtime_file_names(const CublasRelease& release) {
  std::vector<std::string> names;
  for (const auto& entry : release.files) names.push_back(runtime_file_name(entry));
  return names;
}

}  // namespace zarvo::speech::cuda
