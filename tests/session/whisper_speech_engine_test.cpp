// The session's speech side over the real whisper.cpp with the generated
// models, up to a whole pipeline run on spoken German.

#include "speech/whisper_speech_engine.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "session/pipeline.hpp"
#include "speech/recognition_options.hpp"
#include "support/session_fakes.hpp"
#include "support/speech/speech_fixture.hpp"
#include "support/speech/spoken_german.hpp"
#include "support/waiting.hpp"

namespace zarvo::session {
namespace {

using speech::WhisperSpeechEngine;

// Gives each test both models marked as ready and a fresh speech state. The engine shares that
// state and the event sink with the fixture, so a test can look at the loaded models and the
// events directly.
class WhisperSpeechEngineTest : public testing::SpeechFixture {
 protected:
  void SetUp() override {
    SpeechFixture::SetUp();
    mark_ready(whisper_entry());
    mark_ready(vad_entry());
    speech_ = make_state();
  }
  // The executor is a parameter because the pipeline test runs the engine on its own io context
  // instead of the fixture's runtime.
  std::shared_ptr<WhisperSpeechEngine> engine_on(const asio::any_io_executor& executor) {
    return std::make_shared<WhisperSpeechEngine>(executor, speech_, sink_);
  }

  std::shared_ptr<speech::SpeechState> speech_;
};

TEST_F(WhisperSpeechEngineTest, RecognisesWithTheOptionsOfTheSettingsAndFindsTheSpeech) {
  auto engine = engine_on(runtime_.executor());
  const auto spoken = std::make_shared<const std::vector<float>>(testing::spoken_german("Guten Morgen"));
  auto recognizer = testing::run_task(runtime_, engine->load_recognizer(settings_for()));
  ASSERT_TRUE(recognizer) << recognizer.error().message();
  const auto heard = testing::run_task(
      runtime_, (*recognizer)->transcribe(spoken, speech::recognition_options(settings_for()), CancelToken{}));
  ASSERT_TRUE(heard) << heard.error().message();
  // The generated model yields this sentence whatever is spoken; the pipeline test below feeds
  // other words and expects the same text.
  EXPECT_EQ(heard->text, testing::kKnownSentence);
  EXPECT_EQ(heard->language, "de");

  // The token is already cancelled when the call starts, so the result must be the cancelled error
  // and not a text.
  CancelToken fired;
  fired.cancel();
  const auto cancelled = testing::run_task(
      runtime_, (*recognizer)->transcribe(spoken, speech::recognition_options(settings_for()), fired));
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind(), ErrorKind::cancelled);

  auto vad = testing::run_task(runtime_, engine->load_vad_model(settings_for()));
  ASSERT_TRUE(vad);
  const auto range = speech::vad_detect(*vad, *spoken, 0.5F);
  ASSERT_TRUE(range);
  // The range may reach at most 1600 samples, 100 ms at 16 kHz, into the silence on either side.
  EXPECT_GT(range->start, testing::kLeadSilenceSamples - 1600);
  EXPECT_LT(range->end, spoken->size() - testing::kTailSilenceSamples + 1600);
  // Two seconds of pure silence give no range at all.
  EXPECT_FALSE(speech::vad_detect(*vad, std::vector<float>(32000, 0.0F), 0.5F));
}

TEST_F(WhisperSpeechEngineTest, WithoutAModelOrWithVadOffThereIsNothingToUse) {
  auto engine = engine_on(runtime_.executor());
  // SetUp marked the model as ready, so this shows that a missing file is still reported as
  // model_missing.
  std::filesystem::remove(dir_ / whisper_entry().file_name);
  const auto missing = testing::run_task(runtime_, engine->load_recognizer(settings_for()));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::model_missing);
  auto off = settings_for();
  // The VAD model file is still in place; the setting alone makes the load return nothing.
  off.audio.vad_enabled = false;
  EXPECT_FALSE(testing::run_task(runtime_, engine->load_vad_model(off)));
}

TEST_F(WhisperSpeechEngineTest, PreloadReportsTheStatusAndTheIdleRuleUnloads) {
  auto engine = engine_on(runtime_.executor());
  auto settings = settings_for();
  engine->start_preload(settings);
  // The preload runs in the background, so the slots may be read only after the status event has
  // arrived.
  ASSERT_TRUE(testing::wait_until([&] { return !sink_->named("engine_status").empty(); }));
  EXPECT_TRUE(speech_->recognizer.copy());
  EXPECT_TRUE(speech_->vad.copy());
  EXPECT_EQ(nlohmann::json::parse(engine->engine_status_json())["loaded"], true);

  // Keeping the model loaded with no idle limit means it is never idle enough to unload.
  settings.whisper.keep_model_loaded = true;
  settings.whisper.unload_after_idle_mins = std::nullopt;
  EXPECT_FALSE(engine->unload_if_idle(settings));
  // Without the keep flag the unload happens at once, with no idle time having to pass.
  settings.whisper.keep_model_loaded = false;
  EXPECT_TRUE(engine->unload_if_idle(settings));
  EXPECT_EQ(nlohmann::json::parse(engine->engine_status_json())["loaded"], false);
}

TEST_F(WhisperSpeechEngineTest, APipelineRunOnSpokenGermanInsertsTheRecognisedText) {
  testing::session::SessionWorld world;
  auto settings = settings_for();
  world.app_state->settings.replace(settings);
  auto services = world.services();
  // The real engine has to be in the services before the detection and the job receive them. It
  // runs on the world's io context, so world.run() drives it as well.
  services->speech = engine_on(world.io.get_executor());
  // The run starts after the recording, so the state is set by hand to what the pipeline would
  // find; at the end it must be back at idle.
  world.set_state(core::SessionState::processing);
  auto samples = std::make_shared<const std::vector<float>>(testing::spoken_german("Hallo Welt, das ist ein Test"));
  log::LogCapture logs;
  // The detection that followed the recording, as the actor hands it on.
  auto vad = RecordingVad::start(services, settings);
  ASSERT_TRUE(vad);
  vad->finish(samples);
  // The job holds the same samples the detection was given, so the detected range fits them when
  // the silence is cut.
  PipelineJob job{services,      world.text_target->target, SessionTimings{}, samples, vad, CancelToken{},
                  CancelToken{}, llm::Auftrag::Korrektur};
  // Detached means that neither a result nor an exception comes back here. The checks therefore
  // read what the run left behind: inserted text, events, log lines and state.
  asio::co_spawn(world.io, processing_pipeline(std::move(job)), asio::detached);
  world.run();

  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{testing::kKnownSentence});
  const auto transcripts = world.events->named("transcript");
  ASSERT_EQ(transcripts.size(), 1U);
  const auto payload = nlohmann::json::parse(transcripts[0].payload_json);
  EXPECT_EQ(payload["text"], testing::kKnownSentence);
  EXPECT_EQ(payload["language"], "de");
  EXPECT_EQ(payload["inserted"], true);
  // The silence around the speech was cut before the recognition.
  EXPECT_EQ(logs.with_message("Signal zugeschnitten", kSessionLogTarget).size(), 1U);
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

}  // namespace
}  // namespace zarvo::session
