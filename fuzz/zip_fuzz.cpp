// Taking the runtime libraries out of a downloaded archive; the sanitizers
// and libFuzzer's time and memory limits catch what goes wrong.

#include <filesystem>

#include "fuzz_input.hpp"
#include "speech/cuda/extract_runtime.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::speech::cuda;
  const auto& scratch = zarvo::fuzz::scratch_folder();
  const auto shared = scratch / "shared";
  fs::create_directories(shared);
  const auto archive = zarvo::fuzz::write_input("archive.zip", zarvo::fuzz::as_text(data, size));
  const CublasRelease release{
      "13.0", "/archive.zip", std::string(64, '0'), {"lib/libcublas.so.13", "lib/libcublasLt.so.13"}, 0};
  (void)extract_cuda_files(release, shared, archive);
  fs::remove_all(shared);
  return 0;
}
