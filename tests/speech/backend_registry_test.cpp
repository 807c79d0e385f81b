#include <gtest/gtest.h>

#include "speech/backend_registry.hpp"
#include "speech/whisper_model.hpp"
#include "support/speech/speech_assets.hpp"

namespace zarvo::speech {
namespace {

// Each test runs in a process of its own, so this is the first registration.
TEST(BackendRegistry, CudaBuildWithoutCudaRuntimeFallsBackToTheProcessor) {
  register_backends(ComputeBackend::cuda);
  register_backends(ComputeBackend::cuda);  // once only
  ASSERT_TRUE(require_backend().has_value());
  EXPECT_TRUE(std::filesystem::exists(speech_library_dir() / "libwhisper.so"));

  const auto loaded = load_whisper_blocking({testing::minimal_whisper_model(), "minimal", 2, true, true});
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->descriptor.backend, ComputeBackend::cuda);  // the context was asked for the card
  EXPECT_TRUE(loaded->handle->gpu());
}

}  // namespace
}  // namespace zarvo::speech
