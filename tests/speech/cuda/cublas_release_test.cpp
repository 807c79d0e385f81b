// The built-in release record: a real installation can only pass its checks
// when every fact in it has the form NVIDIA's server and the loader need.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "speech/cuda/cublas_release.hpp"
#include "speech/cuda/cuda_state.hpp"

namespace zarvo::speech::cuda {
namespace {

bool lowercase_hex(const std::string& text) {
  return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST(BuiltinRelease, EveryArchiveIsAPinnedTarXzOnNvidiasServer) {
  const auto& release = builtin_cublas_release();
  EXPECT_TRUE(CudaConfig{}.download_base.starts_with("https://"));
  ASSERT_FALSE(release.archives.empty());
  for (const auto& archive : release.archives) {
    SCOPED_TRACE(archive.url_path);
    EXPECT_TRUE(archive.url_path.starts_with("/compute/cuda/redist/"));
    EXPECT_TRUE(archive.url_path.ends_with("-archive.tar.xz"));
    EXPECT_EQ(archive.sha256.size(), 64u);
    EXPECT_TRUE(lowercase_hex(archive.sha256));
    EXPECT_NE(archive.sha256, std::string(64, '0'));
    EXPECT_GT(archive.size_bytes, 0u);
    // Entries lie under the archive's own folder; names lie flat.
    const auto file = archive.url_path.substr(archive.url_path.rfind('/') + 1);
    const auto folder = file.substr(0, file.size() - std::string(".tar.xz").size()) + "/";
    ASSERT_FALSE(archive.files.empty());
    for (const auto& runtime_file : archive.files) {
      EXPECT_TRUE(runtime_file.entry.starts_with(folder + "lib/")) << runtime_file.entry;
      EXPECT_EQ(runtime_file.name.find('/'), std::string::npos);
      // The versioned file is placed under the soname it carries.
      EXPECT_TRUE(runtime_file.entry.ends_with("/" + runtime_file.name) ||
                  runtime_file.entry.substr(runtime_file.entry.rfind('/') + 1).starts_with(runtime_file.name + "."))
          << runtime_file.entry;
    }
  }
  EXPECT_EQ(download_bytes(release), 933611504u + 1514676u);
}

TEST(BuiltinRelease, HoldsWhatTheCudaBackEndLoadsBesidesTheDriver) {
  const auto names = runtime_file_names(builtin_cublas_release());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"libcublas.so.12", "libcublasLt.so.12", "libcudart.so.12"}));
  EXPECT_EQ(names.size(), 3u);
}

TEST(BuiltinRelease, EachArchiveHasAPartialFileOfItsOwn) {
  const auto& archives = builtin_cublas_release().archives;
  ASSERT_EQ(archives.size(), 2u);
  EXPECT_EQ(partial_archive_name(archives[0]), "libcublas-linux-x86_64-12.9.1.4-archive.tar.xz.part");
  EXPECT_EQ(partial_archive_name(archives[1]), "cuda_cudart-linux-x86_64-12.9.79-archive.tar.xz.part");
}

}  // namespace
}  // namespace zarvo::speech::cuda
