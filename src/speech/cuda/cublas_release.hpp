#pragma once
// The one CUDA runtime release the program installs: the archives on
// NVIDIA's server that hold the libraries the CUDA back end needs besides the
// driver (cuBLAS and the CUDA runtime), their pinned digests and sizes, and
// which entry of each is placed under which name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::speech::cuda {

struct RuntimeFile {
  // The full entry path inside the archive.
  std::string entry;
  // The name the loader asks for (the library's soname), flat in a folder.
  std::string name;
};

struct RuntimeArchive {
  // Path on NVIDIA's download server; the host is the caller's setting.
  std::string url_path;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  // In the order they are placed.
  std::vector<RuntimeFile> files;
};

struct CublasRelease {
  std::string version;
  // In the order they are installed.
  std::vector<RuntimeArchive> archives;
};

const CublasRelease& builtin_cublas_release();

// The installed size of the runtime, a stated figure (not measured).
inline constexpr std::uint64_t kCublasInstalledBytes = 517000000;

inline constexpr std::string_view kNvidiaDownloadBase = "https://developer.download.nvidia.com";

// The runtime file names of the release, archive by archive.
std::vector<std::string> runtime_file_names(const CublasRelease& release);

// What the whole download weighs: the archives' sizes summed.
std::uint64_t download_bytes(const CublasRelease& release);

// The unfinished download of an archive in the shared folder: the archive's
// file name with ".part" appended.
std::string partial_archive_name(const RuntimeArchive& archive);

}  // namespace zarvo::speech::cuda
