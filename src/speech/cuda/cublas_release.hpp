#pragma once
// The one cuBLAS release the program installs: where its archive lies on
// NVIDIA's server, its pinned digest and size, and the two runtime libraries
// taken from it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::speech::cuda {

struct CublasRelease {
  std::string version;
  // Path on NVIDIA's download server; the host is the caller's setting.
  std::string url_path;
  std::string sha256;
  // Full archive entry paths, in the order they are placed.
  std::vector<std::string> files;
  std::uint64_t size_bytes = 0;
};

const CublasRelease& builtin_cublas_release();

// The installed size of the runtime, a stated figure (not measured).
inline constexpr std::uint64_t kCublasInstalledBytes = 517000000;

inline constexpr std::string_view kNvidiaDownloadBase = "https://developer.download.nvidia.com";

// The part of an archive entry after its last "/": the runtime files always
// lie flat in a folder.
std::string runtime_file_name(std::string_view entry);

// The runtime file names of the release, in its order.
std::vector<std::string> runtime_file_names(const CublasRelease& release);

inline constexpr std::string_view kPartialArchiveName = "cublas-archive.zip.part";

}  // namespace zarvo::speech::cuda
