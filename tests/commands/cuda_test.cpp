// get_cuda_status: the runtime files and the advice for the chosen model.

#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "commands/cuda.hpp"
#include "hardware/fake_nvml/fake_nvml_loader.hpp"
#include "support/build_paths.hpp"
#include "support/file_bytes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::commands {
namespace {

// Pairs a model setting with the memory figure, in MB, that the advice has to quote for it.
struct NeedCase {
  std::string model;
  std::uint64_t need_mb;
};

class CudaStatus : public ::testing::Test {
 protected:
  CudaStatus() {
    // Unset first, so that a library path inherited from the shell running the tests cannot reach
    // the state built below.
    env.set("LD_LIBRARY_PATH", std::nullopt);
    speech::cuda::CudaConfig config;
    config.shared_dir = root.path();
    config.program_dir = root.path();
    // Nothing creates this folder, so the system search has no library to find there.
    config.system_library_dirs = {root.path() / "system"};
    cuda = std::make_unique<speech::cuda::CudaState>(std::move(config));
  }

  // Replaces the settings as a whole, so everything but the model is at its default. Malformed
  // JSON makes the parse throw, which fails the test.
  nlohmann::json status(const std::string& model, const std::string& nvml_library) {
    core::Settings settings;
    settings.whisper.model = model;
    state.settings.replace(std::move(settings));
    return nlohmann::json::parse(*get_cuda_status(state, *cuda, nvml_library));
  }

  // Members are destroyed in reverse order: the state goes first, then its folder, and the
  // environment is restored last.
  testing::ScopedEnv env;
  testing::TempDir root;
  core::AppState state{core::Settings{}};
  std::unique_ptr<speech::cuda::CudaState> cuda;
};

TEST_F(CudaStatus, WithoutACardTheRuntimeFieldsStandAndTheAdviceSaysSo) {
  // The 1000 bytes of this unfinished archive are what turns the state to "partial" and what
  // bytesOnDisk counts.
  testing::write_file(root.path() / "cuda_cudart-linux-x86_64-12.9.79-archive.tar.xz.part", std::string(1000, 'x'));
  const auto reply = get_cuda_status(state, *cuda, "/nonexistent/libnvidia-ml.so.1");
  // Compared as raw text, so the order of the keys is checked along with the values.
  EXPECT_EQ(*reply,
            R"({"state":"partial","version":"12.9.1.4","downloadBytes":935126180,"installedBytes":517000000,)"
            R"("bytesOnDisk":1000,"driverPresent":false,"advice":{"usable":false,"recommended":false,"gpu":null,)"
            R"("reason":"Es wurde keine NVIDIA-Karte gefunden."}})");
}

TEST_F(CudaStatus, TheNeedIsTheChosenModelsCatalogueFigure) {
  const testing::FakeNvml nvml(zarvo::testing::paths::fake_nvml);
  ASSERT_TRUE(nvml.loaded());
  FakeNvmlScript script;
  std::strcpy(script.name, "NVIDIA RTX A2000");
  script.total_bytes = 6ull << 30;
  // 699 << 20 is 699 MB, one short of the 700 that the smallest of the Whisper models below needs,
  // so the comparison is tested at its edge.
  script.free_bytes = 699ull << 20;
  script.major = 8;
  script.minor = 6;
  nvml.script(script);

  // The voice detection model has its own figure, 4. The last three names match no catalogue entry
  // exactly, because of a capital letter, a trailing space or an unknown id, and get 1700, the
  // figure of large-v3-turbo.
  const NeedCase cases[] = {{"large-v3-turbo-q5_0", 700},
                            {"large-v3-turbo-q8_0", 1000},
                            {"large-v3-turbo", 1700},
                            {"silero-v6.2.0", 4},
                            {"Large-v3-turbo", 1700},
                            {"large-v3-turbo-q5_0 ", 1700},
                            {"tiny", 1700}};
  for (const auto& c : cases) {
    const auto advice = status(c.model, nvml.path())["advice"];
    EXPECT_EQ(advice["gpu"], "NVIDIA RTX A2000") << c.model;
    // With 699 MB free, the need of 4 is the one that takes this branch. The other six must name
    // both the free and the needed amount.
    if (c.need_mb <= 699) {
      EXPECT_EQ(advice["recommended"], true) << c.model;
      EXPECT_TRUE(advice["reason"].is_null()) << c.model;
    } else {
      EXPECT_EQ(advice["recommended"], false) << c.model;
      EXPECT_EQ(advice["reason"], "Es sind 699 MB Grafikspeicher frei, das Modell braucht etwa " +
                                      std::to_string(c.need_mb) +
                                      " MB. Mit einer kleineren Genauigkeitsstufe passt es.")
          << c.model;
    }
  }
}

}  // namespace
}  // namespace zarvo::commands
