// The model, engine, CUDA and hardware commands as the pages reach them:
// through the dispatcher, with their managed states registered by name.

#include "lib/dispatcher/model_commands.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>

#include "core/app_state.hpp"
#include "speech/cuda/cuda_state.hpp"
#include "speech/speech_state.hpp"
#include "support/file_bytes.hpp"
#include "support/recording_event_sink.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the callback received: json holds the result if ok is true and the error otherwise.
struct Answer {
  bool ok = false;
  std::string json;
};

// Builds the speech, CUDA and app states on folders below one temporary directory, so the commands
// that delete or remove files work only there.
class ModelCommandDispatch : public ::testing::Test {
 protected:
  ModelCommandDispatch() {
    // Keeps the library path of the surrounding shell away from the code under test.
    env_.set("LD_LIBRARY_PATH", std::nullopt);
    runtime_.start();
    speech::SpeechEnvironment speech_env;
    speech_env.folders = {models_dir(), std::nullopt};
    states_.manage("speech", std::make_shared<speech::SpeechState>(std::move(speech_env)));
    speech::cuda::CudaConfig cuda_config;
    cuda_config.shared_dir = root_.path() / "cuda";
    cuda_config.program_dir = root_.path() / "program";
    cuda_config.system_library_dirs = {root_.path() / "system"};
    states_.manage("cuda", std::make_shared<speech::cuda::CudaState>(std::move(cuda_config)));
    states_.manage("state", std::make_shared<core::AppState>(core::Settings{}));
    ModelCommandServices services{.events = events_};
    // A path that does not exist, so that no card is found even on a machine that has one.
    services.hardware.nvml_library = "/nonexistent/libnvidia-ml.so.1";
    EXPECT_TRUE(register_model_commands(dispatcher_, services).has_value());
  }
  // Stops the runtime while all members still exist. They are destroyed in reverse order, so
  // dispatcher_ and states_ would otherwise go before runtime_.
  ~ModelCommandDispatch() override { runtime_.stop(); }

  Answer call(std::string command, std::string args = "{}") {
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    EXPECT_TRUE(dispatcher_.invoke({std::move(command), std::move(args), [answered](bool ok, std::string text) {
                                      answered->set_value({ok, std::move(text)});
                                    }}));
    EXPECT_EQ(future.wait_for(testing::kTaskPatience), std::future_status::ready);
    return future.get();
  }

  // Only names the folder. A test that needs files in it has to create it first.
  fs::path models_dir() const { return root_.path() / "models"; }

  testing::ScopedEnv env_;
  testing::TempDir root_;
  testing::RecordingEventSink events_;
  runtime::Runtime runtime_{2, 2};
  ManagedStates states_;
  Dispatcher dispatcher_{runtime_, states_};
};

TEST_F(ModelCommandDispatch, TheModelListHoldsTheThreeWhisperModelsInCatalogueOrder) {
  const auto answer = call("get_models");
  ASSERT_TRUE(answer.ok) << answer.json;
  const auto list = json::parse(answer.json);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], "large-v3-turbo-q5_0");
  EXPECT_EQ(list[1]["id"], "large-v3-turbo-q8_0");
  EXPECT_EQ(list[2]["id"], "large-v3-turbo");
  for (const auto& model : list) {
    EXPECT_EQ(model["state"], "missing");
    EXPECT_EQ(model["bytesOnDisk"], 0);
    // The path is reported for a missing model too: it is where the file would be.
    EXPECT_EQ(model["path"], (models_dir() / model["fileName"].get<std::string>()).string());
  }
  // The voice detection model has its own command and is not among the three of the list.
  EXPECT_EQ(json::parse(call("get_vad_model").json)["id"], "silero-v6.2.0");
}

TEST_F(ModelCommandDispatch, FailuresReachThePageAsTheirErrorObject) {
  const auto unknown = call("verify_model", R"({"id":"tiny"})");
  EXPECT_FALSE(unknown.ok);
  // Parsed objects are compared, so the order of the fields is free, but all four have to match.
  EXPECT_EQ(
      json::parse(unknown.json),
      json::parse(R"({"kind":"config_invalid","message":"Die Einstellungen sind ungültig: Unbekanntes Modell „tiny“.",)"
                  R"("hint":null,"recoverable":false})"));
  // The id is known here and only its file is absent, which gives another kind than the unknown id
  // above.
  const auto missing = call("verify_model", R"({"id":"silero-v6.2.0"})");
  EXPECT_EQ(json::parse(missing.json)["kind"], "model_missing");
  // A missing argument is answered with a bare JSON string, not with an error object that has a
  // kind.
  EXPECT_EQ(call("delete_model", "{}").json, R"("command delete_model missing required key id")");
}

TEST_F(ModelCommandDispatch, DeletingAModelRemovesItsFilesAndReportsTheEngine) {
  fs::create_directories(models_dir());
  testing::write_file(models_dir() / "ggml-silero-v6.2.0.bin", "model");
  testing::write_file(models_dir() / "ggml-silero-v6.2.0.bin.sha256", "mark");
  const auto answer = call("delete_model", R"({"id":"silero-v6.2.0"})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, "null");
  // Both the model and its .sha256 mark are gone, while the folder itself stays; is_empty() would
  // throw if it did not exist.
  EXPECT_TRUE(fs::is_empty(models_dir()));
  ASSERT_EQ(events_.named("engine_status").size(), 1u);
  EXPECT_EQ(json::parse(events_.named("engine_status")[0].payload_json)["loaded"], false);
  // With no download running there is nothing to cancel, and that is still a success.
  EXPECT_EQ(call("cancel_model_download").json, "null");
}

// A download of the model that is past its transfer (hashing the file) no
// longer reacts to its token; the deletion waits for it, and that wait must
// not hold the main thread, which carries every window.
TEST_F(ModelCommandDispatch, DeletingWaitsForARunningDownloadWithoutHoldingTheCaller) {
  fs::create_directories(models_dir());
  testing::write_file(models_dir() / "ggml-silero-v6.2.0.bin", "model");
  const auto speech = states_.find<speech::SpeechState>("speech");
  // The claim stands in for the running download. It is held in an optional so that the test can
  // end the download at a chosen moment with reset().
  auto download = std::make_optional(speech->download_cancel.claim("silero-v6.2.0"));
  auto answered = std::make_shared<std::promise<Answer>>();
  auto answer = answered->get_future();
  // Invoked on a second thread, so that a call that blocks shows up as a timeout below and does
  // not hang the test.
  auto invoked = std::async(std::launch::async, [&] {
    return dispatcher_.invoke({"delete_model", R"({"id":"silero-v6.2.0"})", [answered](bool ok, std::string text) {
                                 answered->set_value({ok, std::move(text)});
                               }});
  });
  const bool caller_free = invoked.wait_for(testing::kTaskPatience) == std::future_status::ready;
  // An EXPECT, so that the test goes on to reset(). Leaving here would destroy the future of
  // std::async before the claim, and its destructor waits for a call that may itself wait for the
  // claim.
  EXPECT_TRUE(caller_free) << "delete_model held its caller until the download ended";
  // The deletion runs as a task: its cancel reaches the download a moment after the caller is free.
  EXPECT_TRUE(testing::wait_until([&] { return download->token().is_cancelled(); }));
  // Checked after the cancel has arrived and before the claim is released: being cancelled is not
  // enough, the file has to stay until the download has ended.
  EXPECT_TRUE(fs::exists(models_dir() / "ggml-silero-v6.2.0.bin")) << "deleted under the running download";
  // Gives up the claim, which lets the waiting deletion go on.
  download.reset();
  ASSERT_EQ(answer.wait_for(testing::kTaskPatience), std::future_status::ready);
  EXPECT_TRUE(invoked.get());
  const auto reply = answer.get();
  EXPECT_TRUE(reply.ok) << reply.json;
  EXPECT_TRUE(fs::is_empty(models_dir()));
}

TEST_F(ModelCommandDispatch, TheRuntimeAndHardwareReportsAnswerWithoutACard) {
  const auto status = json::parse(call("get_cuda_status").json);
  // None of the CUDA folders was created, so the runtime counts as missing, and the advice names
  // the absent card as its reason.
  EXPECT_EQ(status["state"], "missing");
  EXPECT_EQ(status["advice"]["reason"], "Es wurde keine NVIDIA-Karte gefunden.");
  const auto hardware = json::parse(call("get_hardware").json);
  // Without a card the gpu field is null, but the rest of the report is still there.
  EXPECT_TRUE(hardware["gpu"].is_null());
  EXPECT_TRUE(hardware["system"].contains("cpu"));
  EXPECT_EQ(call("cancel_cuda_install").json, "null");
  // Removing a runtime that was never installed succeeds, as does cancelling an install that is
  // not running.
  EXPECT_EQ(call("remove_cuda_runtime").json, "null");
}

}  // namespace
}  // namespace zarvo::lib
