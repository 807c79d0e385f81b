// Taking the CUDA runtime libraries out of a downloaded .tar.xz archive; the
// sanitizers and libFuzzer's time and memory limits catch what goes wrong.

#include <filesystem>

#include "fuzz_input.hpp"
#include "speech/cuda/extract_runtime.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::speech::cuda;
  const auto shared = zarvo::fuzz::scratch_folder() / "shared";
  fs::create_directories(shared);
  const auto path = zarvo::fuzz::write_input("archive.tar.xz", zarvo::fuzz::as_text(data, size));
  const RuntimeArchive archive{
      "/archive.tar.xz",
      std::string(64, '0'),
      0,
      {{"a/lib/libcublas.so.1", "libcublas.so.1"}, {"a/lib/libcublasLt.so.1", "libcublasLt.so.1"}}};
  (void)extract_cuda_files(archive, shared, path);
  fs::remove_all(shared);
  return 0;
}
