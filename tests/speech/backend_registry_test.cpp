#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "speech/backend_registry.hpp"
#include "speech/whisper_model.hpp"
#include "support/build_paths.hpp"
#include "support/speech/speech_assets.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::speech {
namespace {

namespace fs = std::filesystem;

const fs::path kStubs = zarvo::testing::paths::cuda_stubs_dir;
const std::vector<std::string> kDriverAndRuntime{"libcudart.so.12", "libcublas.so.12", "libcublasLt.so.12",
                                                 "libcuda.so.1"};

// The CUDA build's folder: its back end, and beside it those of NVIDIA's
// libraries that are named (the back end finds them through its own
// folder).
CudaBackendPlaces cuda_build_folder(const fs::path& folder, const std::vector<std::string>& beside = {}) {
  fs::create_symlink(fs::path(zarvo::testing::paths::source_dir) / ".deps/speech/cuda" / kCudaBackendFile,
                     folder / kCudaBackendFile);
  for (const auto& stub : beside) fs::create_symlink(kStubs / stub, folder / stub);
  return {folder, {}};
}

std::string fallback_reason(const log::LogCapture& logs) {
  const auto fallback =
      logs.with_message("CUDA-Backend nicht verfügbar, es wird der Prozessor verwendet", "zarvo_voice_lib::speech");
  return fallback.size() == 1 ? fallback[0].field("grund")->value : "(" + std::to_string(fallback.size()) + " lines)";
}

bool loaded_in_process(const fs::path& library) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// The processor does the work: the model loads and its context runs.
void expect_recognition_on_the_processor() {
  ASSERT_TRUE(require_backend().has_value());
  const auto loaded = load_whisper_blocking({testing::minimal_whisper_model(), "minimal", 2, true, true});
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->descriptor.backend, ComputeBackend::cuda);  // the context was asked for the card
  EXPECT_TRUE(loaded->handle->gpu());
}

// Each test runs in a process of its own (tests/isolated_unit_tests.txt), so
// each is the first registration.
TEST(BackendRegistry, CudaBuildWithoutItsBackEndRunsOnTheProcessor) {
  log::LogCapture logs;
  const testing::TempDir empty;
  register_backends(ComputeBackend::cuda, {empty.path(), {}});
  register_backends(ComputeBackend::cuda, {empty.path(), {}});  // once only
  EXPECT_TRUE(fallback_reason(logs).starts_with("nicht vorhanden: ")) << fallback_reason(logs);
  EXPECT_TRUE(fs::exists(speech_library_dir() / "libwhisper.so"));
  expect_recognition_on_the_processor();
}

TEST(BackendRegistry, CudaBackEndWithoutNvidiasLibrariesRunsOnTheProcessor) {
  log::LogCapture logs;
  const testing::TempDir folder;
  register_backends(ComputeBackend::cuda, cuda_build_folder(folder.path()));
  EXPECT_TRUE(fallback_reason(logs).starts_with("nicht ladbar: ")) << fallback_reason(logs);
  expect_recognition_on_the_processor();
}

// The runtime in the shared CUDA folder, which the loader does not search:
// cuBLAS needs its companion, which is listed after it, and one file is no
// library at all. The runtime loads, finds no card, and the processor
// works.
TEST(BackendRegistry, CudaRuntimeOfTheSharedFolderThatFindsNoCardLeavesTheProcessor) {
  log::LogCapture logs;
  const testing::TempDir folder;
  const testing::TempDir shared;
  auto places = cuda_build_folder(folder.path(), {"libcuda.so.1"});
  for (const auto* stub : {"libcublas.so.12", "libcublasLt.so.12", "libcudart.so.12"})
    fs::copy_file(kStubs / stub, shared.path() / stub);
  std::ofstream(shared.path() / "libnvidia-other.so.1") << "no library";
  places.runtime_libraries = {shared.path() / "libnvidia-other.so.1", shared.path() / "libcublas.so.12",
                              shared.path() / "libcublasLt.so.12", shared.path() / "libcudart.so.12",
                              shared.path() / "libmissing.so.1"};
  register_backends(ComputeBackend::cuda, places);
  EXPECT_EQ(fallback_reason(logs), "keine CUDA-Karte verwendbar");
  EXPECT_TRUE(loaded_in_process(folder.path() / kCudaBackendFile));
  EXPECT_TRUE(loaded_in_process(shared.path() / "libcublas.so.12"));
  EXPECT_TRUE(logs.with_message("CUDA-Backend geladen").empty());
  expect_recognition_on_the_processor();
}

TEST(BackendRegistry, TheCpuBuildNeverLoadsTheCudaBackEnd) {
  log::LogCapture logs;
  const testing::TempDir folder;
  register_backends(ComputeBackend::cpu, cuda_build_folder(folder.path(), kDriverAndRuntime));
  EXPECT_EQ(fallback_reason(logs), "(0 lines)");
  EXPECT_FALSE(loaded_in_process(folder.path() / kCudaBackendFile));
  ASSERT_TRUE(require_backend().has_value());
}

}  // namespace
}  // namespace zarvo::speech
