/*
 * Runs processing_pipeline on a finished recording, without the session actor, against the fakes
 * of SessionWorld. A test sets up the fakes and settings first, then calls run(), which builds the
 * job, spawns the coroutine and drives the world. What happened is read back from the fakes: calls
 * to the recogniser, inserted texts, events, statistics and the session state. The manual clock
 * makes the measured times exact.
 */
#include "session/pipeline.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "support/session_fakes.hpp"

namespace zarvo::session {
namespace {

using nlohmann::json;

// Holds one world and one cancel token per test. The fakes keep what earlier runs left in them, so
// a test that runs the pipeline several times looks at the last entry.
class PipelineTest : public ::testing::Test {
 protected:
  // Changes a copy and puts it back whole. It has to come before run(), which hands the detection
  // a copy of the settings taken at that moment.
  void configure(const std::function<void(core::Settings&)>& change) {
    auto s = world.app_state->settings.copy();
    change(s);
    world.app_state->settings.replace(std::move(s));
  }

  // 32000 samples are two seconds at 16 samples per millisecond. The audio duration below is fixed
  // at two seconds and doesn't follow a different count.
  void run(std::size_t samples = 32000) {
    world.set_state(core::SessionState::processing);
    SessionTimings timings;
    const auto start = world.clock->now();
    timings.hotkey_at = start;
    timings.recording_started_at = start + std::chrono::milliseconds(10);
    timings.recording_stopped_at = start + std::chrono::milliseconds(2010);
    timings.audio_duration = std::chrono::seconds(2);
    // Moves the clock to 2500 ms after the key press. The recording stopped at 2010 ms, which
    // leaves 490 ms for the recognition in the metrics.
    world.clock->advance(std::chrono::milliseconds(2500));
    auto recording = std::make_shared<const std::vector<float>>(samples, 0.1f);
    auto vad = RecordingVad::start(world.services(), world.app_state->settings.copy());
    // Without a detector in the fake speech service there is no detection to finish, and the job
    // carries an empty one. With one, the detection gets the complete recording before the
    // pipeline starts.
    if (vad) vad->finish(recording);
    PipelineJob job{world.services(), world.text_target->target, timings, recording, vad, cancel,
                    CancelToken{},    llm::Auftrag::Korrektur};
    // Spawning runs nothing yet; the coroutine starts when the world is run, so a token fired
    // before run() is already set when the pipeline first looks at it.
    asio::co_spawn(world.io, processing_pipeline(std::move(job)), asio::detached);
    world.run();
  }

  json transcript() const {
    const auto events = world.events->named("transcript");
    // An EXPECT, since an ASSERT can't be used in a function that returns a value. With no event a
    // null value is returned instead of reading past the list, and a second transcript fails the
    // test as well.
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? json() : json::parse(events[0].payload_json);
  }

  testing::session::SessionWorld world;
  CancelToken cancel;
};

// The metrics of steps that didn't run are null, not zero. The user interface still gets its
// transcript event, while the last dictation, the statistics and the add-ons hear nothing. All
// 32000 samples are cut away, hence 2000 ms removed.
TEST_F(PipelineTest, NoSpeechSkipsRecognitionAndSendsAnEmptyTranscript) {
  world.speech->vad = std::make_shared<testing::session::FakeVad>();
  log::LogCapture logs;
  run();
  EXPECT_TRUE(world.speech->recognizer->calls.empty());
  const auto t = transcript();
  EXPECT_EQ(t["text"], "");
  EXPECT_TRUE(t["language"].is_null());
  EXPECT_TRUE(t["metrics"]["postProcessingMs"].is_null());
  EXPECT_TRUE(t["metrics"]["injectionMs"].is_null());
  EXPECT_EQ(t["metrics"]["transcriptionMs"], 490.0);
  EXPECT_TRUE(t["nachbearbeitung"].is_null());
  EXPECT_EQ(t["inserted"], false);
  EXPECT_TRUE(world.text_target->inserted.empty());
  EXPECT_FALSE(world.app_state->letztes_diktat.copy());
  EXPECT_TRUE(world.stats->recorded.empty());
  EXPECT_TRUE(world.addons->named("transcript.final").empty());
  EXPECT_EQ(world.state(), core::SessionState::idle);
  ASSERT_EQ(logs.with_message("Keine Sprache im Signal, die Erkennung entfällt", kSpeechLogTarget).size(), 1u);
  EXPECT_EQ(logs.with_message("Signal zugeschnitten")[0].field("entfernt_ms")->value, "2000");
}

TEST_F(PipelineTest, TheSpeechRangeIsRecognisedWithItsMargins) {
  world.speech->vad = std::make_shared<testing::session::FakeVad>();
  world.speech->vad->range = speech::SpeechRange{10000, 20000};
  run(32000);
  // The range is 10000 samples long and gets 3200 samples, 200 ms, on either side: 6800 to 23200
  // makes 16400.
  EXPECT_EQ(world.speech->recognizer->calls, std::vector<std::size_t>{16400});
  // The detection that followed the recording was finished over all of it.
  EXPECT_EQ(world.speech->vad->log->fed, std::vector<std::size_t>{32000});
  EXPECT_EQ(world.speech->vad->log->finished, 1);
}

// A detection that breaks costs the trim, not the dictation.
TEST_F(PipelineTest, ABrokenDetectionLeavesTheWholeSignalToTheRecognition) {
  world.speech->vad = std::make_shared<testing::session::FakeVad>();
  world.speech->vad->range = speech::SpeechRange{10000, 20000};
  world.speech->vad->fails = true;
  log::LogCapture logs;
  run(32000);
  const auto broken = logs.with_message("Der VAD-Thread brach ab", kSpeechLogTarget);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].field("error")->value, "Gewichte unlesbar");
  EXPECT_EQ(world.speech->recognizer->calls, std::vector<std::size_t>{32000});
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo Welt."});
}

// A failed load ends in the error state with an error event and no transcript, so a listener gets
// one of the two and not both.
TEST_F(PipelineTest, AMissingModelIsAnErrorWithoutTranscript) {
  world.speech->load_error = AppError(ErrorKind::model_missing);
  run();
  ASSERT_EQ(world.events->named("error").size(), 1u);
  EXPECT_NE(world.events->named("error")[0].payload_json.find("model_missing"), std::string::npos);
  EXPECT_TRUE(world.events->named("transcript").empty());
  EXPECT_EQ(world.state(), core::SessionState::error);
}

// The recogniser reports the cancellation here while the job's own token was never fired. Nobody
// else resets the state then, so the pipeline has to go back to idle itself, and it sends no
// error.
TEST_F(PipelineTest, ARecognitionCancelledByItselfReturnsToIdle) {
  world.speech->recognizer->result = std::unexpected(AppError::cancelled());
  run();
  EXPECT_TRUE(world.events->events().empty());
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

// The counterpart: with its token fired the pipeline leaves the state as it found it. Whoever
// cancels sets the state, and by then a new recording may own it, so a late write to idle would
// end that recording's display.
TEST_F(PipelineTest, AFiredCancelTokenEndsSilently) {
  cancel.cancel();
  run();
  EXPECT_TRUE(world.events->events().empty());
  EXPECT_EQ(world.state(), core::SessionState::processing);
}

TEST_F(PipelineTest, ASuccessfulDictationIsInsertedRememberedAndCounted) {
  configure([](core::Settings& s) {
    s.privacy.count_target_apps = true;
    s.privacy.count_word_frequency = true;
  });
  run();
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo Welt."});
  const auto t = transcript();
  EXPECT_EQ(t["text"], "Hallo Welt.");
  EXPECT_EQ(t["language"], "de");
  EXPECT_EQ(t["inserted"], true);
  EXPECT_EQ(t["metrics"]["audioMs"], 2000.0);
  const auto last = world.app_state->letztes_diktat.copy();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->rohtext, "Hallo Welt.");
  EXPECT_EQ(last->zielprogramm, "notepad.exe");
  ASSERT_EQ(world.stats->recorded.size(), 1u);
  // "Hallo Welt." counts as two words; the spoken time is the audio duration in the job, not a
  // value derived from the clock.
  EXPECT_EQ(world.stats->recorded[0].word_count, 2u);
  EXPECT_EQ(world.stats->recorded[0].spoken_ms, 2000u);
  EXPECT_EQ(world.stats->recorded[0].target, "notepad.exe");
  EXPECT_EQ(world.events->named("usage_updated").size(), 1u);
  EXPECT_EQ(world.addons->named("transcript.final"),
            std::vector<std::string>{"transcript.final {\"text\":\"Hallo Welt.\",\"language\":\"de\",\"words\":2}"});
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

// The insertion's groundwork overlaps the recognition instead of following it.
TEST_F(PipelineTest, TheInsertionIsPreparedOnceBeforeTheRecognitionStarts) {
  std::vector<std::size_t> recognitions_at_prepare;
  // Notes how many recognitions had started when the preparation was called. The single 0 proves
  // both that it came first and that it came once.
  world.text_target->on_prepare = [&] { recognitions_at_prepare.push_back(world.speech->recognizer->calls.size()); };
  run();
  EXPECT_EQ(recognitions_at_prepare, std::vector<std::size_t>{0});
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo Welt."});
}

// The last dictation keeps the program captured with the job, but the statistics get an empty
// target, because no text arrived in that program.
TEST_F(PipelineTest, AFailedInsertionNamesTheCapturedWindowAndTheUnnamedProgram) {
  configure([](core::Settings& s) { s.privacy.count_target_apps = true; });
  world.text_target->insertion_works = false;
  run();
  EXPECT_EQ(transcript()["inserted"], false);
  EXPECT_EQ(world.app_state->letztes_diktat.copy()->zielprogramm, "notepad.exe");
  ASSERT_EQ(world.stats->recorded.size(), 1u);
  EXPECT_EQ(world.stats->recorded[0].target, "");
}

// Three runs narrow down the condition: installed alone doesn't expand, "Snippets" doesn't match
// because the name is compared with its case, and "snippets" does. The installed list is still
// empty in the third run, so being enabled is enough.
TEST_F(PipelineTest, SnippetsApplyWhenEnabledNotWhenOnlyInstalled) {
  world.speech->recognizer->result = Transcription{"Danke mfg", "de"};
  configure([](core::Settings& s) {
    s.integrations.snippets = {{"mfg", "Mit freundlichen Grüßen"}};
    s.integrations.installed = {"snippets"};
    s.privacy.count_word_frequency = true;
  });
  run();
  EXPECT_EQ(world.text_target->inserted.back(), "Danke mfg");

  configure([](core::Settings& s) {
    s.integrations.installed.clear();
    s.integrations.enabled = {"Snippets"};
  });
  run();
  EXPECT_EQ(world.text_target->inserted.back(), "Danke mfg");

  configure([](core::Settings& s) { s.integrations.enabled = {"snippets"}; });
  log::LogCapture logs;
  run();
  EXPECT_EQ(world.text_target->inserted.back(), "Danke Mit freundlichen Grüßen");
  EXPECT_EQ(logs.with_message("Textbausteine eingesetzt").size(), 1u);
  // Word frequencies come from the spoken text, the word count from the expanded one.
  EXPECT_EQ(world.stats->recorded.back().text, "Danke mfg");
  // "Danke mfg" has two words as spoken, and "Danke Mit freundlichen Grüßen" has four as inserted.
  EXPECT_EQ(world.stats->recorded.back().word_count, 4u);
}

TEST_F(PipelineTest, PostProcessingRunsAndIsRecordedInTheHistory) {
  configure([](core::Settings& s) {
    s.mode = core::ProcessingMode::ai_enhanced;
    s.gemini.enabled = true;
  });
  log::LogCapture logs;
  run();
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo, Welt!"});
  EXPECT_EQ(world.llm->verlauf.size(), 1u);
  EXPECT_FALSE(transcript()["nachbearbeitung"].is_null());
  const auto line = logs.with_message("Nachbearbeitung");
  ASSERT_EQ(line.size(), 1u);
  // A post-processing that went through has no reason to give, and the log field then holds a
  // dash.
  EXPECT_EQ(line[0].field("grund")->value, "-");
  // The raw text is what the rework command gets.
  EXPECT_EQ(world.app_state->letztes_diktat.copy()->rohtext, "Hallo Welt.");
}

TEST_F(PipelineTest, PostProcessingOffNeverEntersItsState) {
  run();
  EXPECT_TRUE(world.llm->auftraege.empty());
  EXPECT_TRUE(transcript()["nachbearbeitung"].is_null());
}

// The setting swaps one log line for the other, so the recognised words reach the log only under
// the line that the setting switches on.
TEST_F(PipelineTest, LoggedTranscriptsReplaceTheSummaryLine) {
  configure([](core::Settings& s) { s.advanced.log_transcripts = true; });
  log::LogCapture logs;
  run();
  ASSERT_EQ(logs.with_message("Erkannter Text").size(), 1u);
  EXPECT_EQ(logs.with_message("Erkannter Text")[0].field("text")->value, "Hallo Welt.");
  EXPECT_TRUE(logs.with_message("Erkennung fertig").empty());
}

}  // namespace
}  // namespace zarvo::session
