// The engine around the recogniser: status, compute path, idle rule,
// the asynchronous recogniser and the background tasks.

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "speech/compute_path.hpp"
#include "speech/engine_status.hpp"
#include "speech/engine_tasks.hpp"
#include "speech/models/model_loader.hpp"
#include "speech/recognition_options.hpp"
#include "speech/thread_count.hpp"
#include "speech/vad_slot.hpp"
#include "support/speech/speech_fixture.hpp"

namespace zarvo::speech {
namespace {

using Engine = testing::SpeechFixture;
using std::chrono::seconds;

// Each case gives the build, the wish, the card and the model's need, and expects a flag for the
// graphics card with an optional note to the user. The notes are compared word for word, so a
// changed text has to be changed here too.
TEST(ComputePath, DecisionAndNotes) {
  const std::string cuda_vulkan =
      "Diese Programmfassung ist für „NVIDIA (CUDA)“ übersetzt. „Grafikkarte (Vulkan)“ liesse sich nur mit einer "
      "anderen Fassung nutzen.";
  const std::string cpu_vulkan =
      "Diese Programmfassung ist für „Prozessor“ übersetzt. „Grafikkarte (Vulkan)“ liesse sich nur mit einer anderen "
      "Fassung nutzen.";
  const std::string tensor_rt =
      "TensorRT ist in Zarvo Dedev nicht umgesetzt. Es wird der eingebaute Rechenpfad verwendet.";
  const std::string no_card =
      "Es wurde keine NVIDIA-Grafikkarte gefunden. Die Erkennung läuft auf dem Prozessor und ist dadurch deutlich "
      "langsamer.";
  // Both numbers appear in the text, and the second is the need with its margin, not the bare need
  // of the model.
  const auto low_memory = [](int free, int need) {
    return "Auf der Grafikkarte sind nur " + std::to_string(free) + " MB frei, gebraucht werden rund " +
           std::to_string(need) +
           " MB. Die Erkennung läuft auf dem Prozessor. Schliesse speicherhungrige Anwendungen oder wähle ein kleineres "
           "Modell.";
  };
  const std::string no_cuda_device =
      "Die NVIDIA-Grafikkarte lässt sich nicht über CUDA ansprechen (die CUDA-Laufzeit fehlt oder startet nicht). Die "
      "Erkennung läuft auf dem Prozessor und ist dadurch deutlich langsamer.";
  // Leaves the second member at its default, which the cases treat as a card CUDA can use. The
  // next line sets it to false: the card is there, but its 9000 MB do not help.
  const auto gpu = [](std::uint64_t free) { return std::optional<GpuInfo>{GpuInfo{free}}; };
  const auto card_without_cuda = std::optional<GpuInfo>{GpuInfo{9000, false}};
  const auto cuda = ComputeBackend::cuda;
  const auto cpu = ComputeBackend::cpu;
  struct Case {
    ComputeBackend build;
    core::WhisperBackend wish;
    std::optional<GpuInfo> card;
    std::uint32_t need_mb;
    ComputePath expected;
  };
  // The card needs a quarter more free memory than the model: 700 gives 875 and 1000 gives 1250,
  // both just enough, while 1700 gives 2125 and 2124 falls short. A wish for the processor is met
  // without a note. In a CUDA build a missing or unusable card outranks the note about Vulkan, so
  // the user reads only the reason that decides. A processor build ignores the card and comments
  // only on a wish it cannot meet.
  const std::vector<Case> cases{
      {cuda, core::WhisperBackend::auto_, gpu(875), 700, {true, std::nullopt}},
      {cuda, core::WhisperBackend::auto_, gpu(874), 700, {false, low_memory(874, 875)}},
      {cuda, core::WhisperBackend::cuda, gpu(1250), 1000, {true, std::nullopt}},
      {cuda, core::WhisperBackend::cuda, gpu(2124), 1700, {false, low_memory(2124, 2125)}},
      {cuda, core::WhisperBackend::cpu, gpu(9000), 700, {false, std::nullopt}},
      {cuda, core::WhisperBackend::vulkan, gpu(9000), 700, {true, cuda_vulkan}},
      {cuda, core::WhisperBackend::vulkan, std::nullopt, 700, {false, no_card}},
      {cuda, core::WhisperBackend::tensor_rt, gpu(9000), 700, {true, tensor_rt}},
      {cuda, core::WhisperBackend::auto_, card_without_cuda, 700, {false, no_cuda_device}},
      {cuda, core::WhisperBackend::vulkan, card_without_cuda, 700, {false, no_cuda_device}},
      {cuda, core::WhisperBackend::cpu, card_without_cuda, 700, {false, std::nullopt}},
      {cpu, core::WhisperBackend::auto_, card_without_cuda, 700, {false, std::nullopt}},
      {cpu, core::WhisperBackend::auto_, gpu(9000), 700, {false, std::nullopt}},
      {cpu, core::WhisperBackend::vulkan, std::nullopt, 700, {false, cpu_vulkan}},
      {cpu, core::WhisperBackend::tensor_rt, std::nullopt, 700, {false, tensor_rt}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(choose_compute_path(c.build, c.wish, c.card, c.need_mb), c.expected) << "case " << i;
  }
}

// Half the logical processors, held between 2 and 16: 12 gives 6, 40 would give 20 and is cut to
// 16, and an unknown count of 0 gives 2.
TEST(ThreadCount, HalfTheProcessorsWithinLimits) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> table{{0, 2},  {1, 2},   {2, 2},  {8, 4},
                                                                   {12, 6}, {40, 16}, {64, 16}};
  for (const auto& [logical, threads] : table) EXPECT_EQ(default_thread_count(logical), threads) << logical;
  // A number that was set explicitly passes through, even 0, and is not raised to the lower limit.
  EXPECT_EQ(thread_count(0U), 0U);
}

TEST(RecognitionOptions, PromptLanguageAndThreads) {
  core::Settings settings;
  // Entries are trimmed, empty ones dropped, and repeats that differ only in case removed with the
  // first spelling kept. That leaves three words, joined by commas and closed with a full stop.
  settings.whisper.vocabulary = {" Müller ", "müller", "", "zarvo", "Berlin"};
  settings.whisper.language = "auto";
  settings.whisper.threads = 3;
  EXPECT_EQ(recognition_options(settings).initial_prompt, "Müller, zarvo, Berlin.");
  // "auto" becomes an absent language, which leaves the choice to the recogniser.
  EXPECT_FALSE(recognition_options(settings).language.has_value());
  EXPECT_EQ(recognition_options(settings).threads, 3U);

  // In this mode the command word leads the prompt. The test has not set one, so the default
  // "Zarvo" appears, and the "zarvo" of the vocabulary drops out as its repeat.
  settings.mode = core::ProcessingMode::ai_enhanced;
  settings.gemini.enabled = true;
  EXPECT_EQ(recognition_options(settings).initial_prompt, "Zarvo, Müller, Berlin.");
  // A blank command word adds nothing, so the vocabulary's own "zarvo" is back in its old place.
  settings.gemini.command_word = "  ";
  EXPECT_EQ(recognition_options(settings).initial_prompt, "Müller, zarvo, Berlin.");

  settings.whisper.vocabulary.clear();
  settings.gemini.command_word.reset();
  settings.gemini.diktat_nachbearbeiten = false;
  settings.whisper.language = "de";
  // With no words left the prompt is absent, not a lone full stop.
  EXPECT_FALSE(recognition_options(settings).initial_prompt.has_value());
  EXPECT_EQ(recognition_options(settings).language, "de");

  // Of w0 to w59 the words from w48 on are left out. The cut falls between whole words, and the
  // full stop still follows the last one kept.
  for (int i = 0; i < 60; ++i) settings.whisper.vocabulary.push_back("w" + std::to_string(i));
  const auto prompt = *recognition_options(settings).initial_prompt;
  EXPECT_TRUE(prompt.ends_with("w46, w47."));
}

// The JSON is compared as text, so the order of the keys and the explicit nulls are part of what
// is checked.
TEST_F(Engine, StatusJson) {
  SpeechEnvironment gpu_build;
  gpu_build.compiled_backend = ComputeBackend::cuda;
  auto speech = make_state(std::move(gpu_build));
  EXPECT_EQ(engine_status_json(build_engine_status(*speech)),
            R"({"loaded":false,"loading":false,"descriptor":null,"compiledBackend":"cuda","note":null})");

  mark_ready(whisper_entry());
  auto cpu = make_state();
  ASSERT_TRUE(testing::run_task(runtime_, load_recognizer(cpu, settings_for())).has_value());
  // The quotation marks check the escaping, and the same note is read again after the unload.
  cpu->note.replace("Hinweis \"x\"");
  EXPECT_EQ(engine_status_json(build_engine_status(*cpu)),
            R"({"loaded":true,"loading":false,"descriptor":{"backend":"cpu","modelId":"minimal","multilingual":true,)"
            R"("whisperCpp":"1.8.3","threads":2},"compiledBackend":"cpu","note":"Hinweis \"x\""})");

  log::LogCapture capture;
  unload_model(*cpu);
  // The second unload finds an empty slot and must stay silent, hence the single log line.
  unload_model(*cpu);
  EXPECT_EQ(capture.with_message("Modell entladen", "zarvo_voice_lib::speech").size(), 1U);
  EXPECT_FALSE(build_engine_status(*cpu).loaded);
  // Unloading drops the recogniser but keeps the note.
  EXPECT_EQ(build_engine_status(*cpu).note, "Hinweis \"x\"");
}

TEST_F(Engine, IdleUnloadRule) {
  mark_ready(whisper_entry());
  struct Case {
    bool keep_loaded;
    std::optional<std::uint32_t> idle_mins;
    std::optional<std::chrono::seconds> idle;  // absent: no time of last use
    bool loading;
    bool unloads;
  };
  // Without keep_loaded the model goes at once, even after 0 seconds. Otherwise the limit decides
  // and is inclusive: 5 minutes are 300 seconds, so 299 stays and 300 goes. No limit means no
  // unloading even after a day, and no time of last use means there is nothing to measure. A load
  // in progress blocks the unload in any case.
  const std::vector<Case> cases{
      {false, std::nullopt, seconds(0), false, true},
      {true, 5, seconds(299), false, false},
      {true, 5, seconds(300), false, true},
      {true, 5, seconds(301), false, true},
      {true, std::nullopt, seconds(86400), false, false},
      {true, 5, std::nullopt, false, false},
      {false, 5, seconds(0), true, false},
  };
  auto speech = make_state();
  // Loaded once and put back into the slot for each case, because a case that unloads leaves the
  // slot empty.
  const auto recognizer = testing::run_task(runtime_, load_recognizer(speech, settings_for()));
  ASSERT_TRUE(recognizer.has_value());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    speech->recognizer.replace(*recognizer);
    // The time of last use is taken before the clock moves, so the advance is exactly the idle
    // time. Without an idle time the slot is cleared, or the value of the case before would still
    // count.
    speech->last_used.replace(c.idle ? std::optional(clock_.now()) : std::nullopt);
    if (c.idle) clock_.advance(*c.idle);
    speech->loading.store(c.loading);
    core::Settings settings;
    settings.whisper.keep_model_loaded = c.keep_loaded;
    settings.whisper.unload_after_idle_mins = c.idle_mins;
    // A new capture for each case, so that lines from earlier cases are not counted.
    log::LogCapture capture;
    EXPECT_EQ(unload_if_idle(*speech, settings), c.unloads) << "case " << i;
    const auto lines = capture.with_message("Modell wird nach Leerlauf freigegeben", "zarvo_voice_lib::speech");
    ASSERT_EQ(lines.size(), c.unloads ? 1U : 0U) << "case " << i;
    if (c.unloads) {
      EXPECT_EQ(lines[0].field("geladen_halten")->value, c.keep_loaded ? "true" : "false");
      // The limit is logged only when one is set. The first case unloads without one.
      EXPECT_EQ(lines[0].field("frist_min") != nullptr, c.idle_mins.has_value());
    }
  }
  // The last case left the flag set, which would block the unload by itself. Cleared, the result
  // can only come from the empty slot.
  speech->loading.store(false);
  speech->recognizer.replace(nullptr);
  EXPECT_FALSE(unload_if_idle(*speech, core::Settings{}));
}

TEST_F(Engine, TranscribeThroughTheRuntime) {
  mark_ready(whisper_entry());
  auto speech = make_state();
  const auto recognizer = testing::run_task(runtime_, load_recognizer(speech, settings_for()));
  ASSERT_TRUE(recognizer.has_value());
  const RecognitionOptions options{std::nullopt, std::string("Zarvo, Berlin."), 2, false, false};
  // The samples are shared and constant, so the asynchronous recognition can hold on to them
  // without a copy of its own. The token defaults to one that nobody cancels.
  const auto transcribe = [&](std::size_t n, CancelToken cancel = {}) {
    auto samples = std::make_shared<const std::vector<float>>(testing::tone(n));
    return testing::run_task(runtime_, (*recognizer)->transcribe(samples, options, cancel));
  };

  log::LogCapture capture;
  // One sample below the minimum of 3200, which is 0.2 seconds at Whisper's 16 kHz. Too short is a
  // success with empty text and a log line, not an error.
  const auto short_one = transcribe(3199);
  ASSERT_TRUE(short_one.has_value());
  EXPECT_EQ(short_one->text, "");
  const auto too_short = capture.with_message("Aufnahme zu kurz, keine Erkennung", "zarvo_voice_lib::speech::whisper");
  ASSERT_EQ(too_short.size(), 1U);
  EXPECT_EQ(too_short[0].field("samples")->value, "3199");

  const auto enough = transcribe(3200);
  ASSERT_TRUE(enough.has_value());
  EXPECT_EQ(enough->text, testing::kKnownSentence);
  // The options name no language, so this one is reported by the recogniser.
  EXPECT_EQ(enough->language, "de");

  CancelToken cancelled;
  cancelled.cancel();
  // Removes the line about the short recording, since the cancelled run is expected to log nothing
  // at all.
  capture.clear();
  const auto stopped = transcribe(16000, cancelled);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().kind(), ErrorKind::cancelled);
  EXPECT_TRUE(capture.records().empty());

  // Long enough to pass the length check, so the empty text comes from the silence.
  const auto quiet = testing::run_task(
      runtime_, (*recognizer)->transcribe(std::make_shared<const std::vector<float>>(3200, 0.0F), options, {}));
  ASSERT_TRUE(quiet.has_value());
  EXPECT_EQ(quiet->text, "");
  ASSERT_TRUE(testing::run_task(runtime_, (*recognizer)->warm_up()).has_value());
  EXPECT_EQ(capture.with_message("Erkennung aufgewärmt").size(), 1U);
}

TEST_F(Engine, WarmUpTaskAtStart) {
  // The task takes a function instead of settings. This one returns a copy of the settings it was
  // made with.
  const auto snapshot = [](core::Settings settings) { return [settings] { return settings; }; };
  {
    auto speech = make_state();
    auto settings = settings_for();
    settings.whisper.keep_model_loaded = false;
    log::LogCapture capture;
    testing::run_task(runtime_, warm_up_task(sink_, snapshot(settings), speech));
    EXPECT_EQ(capture.with_message("Modell wird erst mit der Aufnahme geladen — „geladen halten“ ist aus").size(), 1U);
    // The sink is shared by the three blocks and not cleared, so the counts add up: 1 here, 2 more
    // for the failed load make 3, and 2 more for the successful one make 5.
    EXPECT_EQ(sink_->named("engine_status").size(), 1U);
    EXPECT_FALSE(speech->recognizer.copy());
  }
  {
    auto speech = make_state();
    log::LogCapture capture;
    // This model has not been marked ready. The task is expected to end with one log line and no
    // failure of its own.
    testing::run_task(runtime_, warm_up_task(sink_, snapshot(settings_for("large-v3-turbo")), speech));
    const auto lines = capture.with_message("Erkennung noch nicht bereit", "zarvo_voice_lib");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(sink_->named("engine_status").size(), 3U);
  }
  {
    mark_ready(whisper_entry());
    auto speech = make_state();
    log::LogCapture capture;
    testing::run_task(runtime_, warm_up_task(sink_, snapshot(settings_for()), speech));
    EXPECT_EQ(capture.with_message("Erkennung aufgewärmt").size(), 1U);
    const auto events = sink_->named("engine_status");
    ASSERT_EQ(events.size(), 5U);
    EXPECT_NE(events.back().payload_json.find("\"loaded\":true"), std::string::npos);
  }
}

TEST_F(Engine, PreloadsLoadOnceAndTheVadModelWhenReady) {
  mark_ready(whisper_entry());
  mark_ready(vad_entry());
  auto speech = make_state();
  log::LogCapture capture;
  // Two preloads run on threads of their own and compete for the same state. One load of each
  // model is expected between them, so the later one has to use what the other has loaded.
  auto first =
      std::async(std::launch::async, [&] { testing::run_task(runtime_, preload_task(sink_, speech, settings_for())); });
  auto second =
      std::async(std::launch::async, [&] { testing::run_task(runtime_, preload_task(sink_, speech, settings_for())); });
  // Both must have finished before the log is counted. get() also passes on an exception from its
  // thread.
  first.get();
  second.get();
  EXPECT_EQ(capture.with_message("Modell geladen").size(), 1U);
  EXPECT_EQ(capture.with_message("Silero-VAD geladen", "zarvo_voice_lib::speech::vad").size(), 1U);
  EXPECT_TRUE(speech->vad.copy());
  EXPECT_EQ(sink_->named("engine_status").size(), 2U);

  capture.clear();
  testing::run_task(runtime_, preload_task(sink_, speech, settings_for("large-v3-turbo")));
  EXPECT_EQ(capture.with_message("Vorladen des Modells nicht möglich", "zarvo_voice_lib::speech").size(), 1U);
  // Clearing the capture does not touch the sink, so this is the earlier 2 plus one event for the
  // failed preload.
  EXPECT_EQ(sink_->named("engine_status").size(), 3U);
}

TEST_F(Engine, VadSlot) {
  auto speech = make_state();
  auto settings = settings_for();
  log::LogCapture capture;
  // A model that is not ready gives an empty result without a log line, so a caller has to be able
  // to go on without detection.
  EXPECT_FALSE(testing::run_task(runtime_, load_vad_model(speech, settings)));  // not verified yet
  EXPECT_TRUE(capture.records().empty());

  mark_ready(vad_entry());
  settings.whisper.threads = 4;  // recognition's threads; the detection keeps its own
  const auto model = testing::run_task(runtime_, load_vad_model(speech, settings));
  ASSERT_TRUE(model);
  const auto loaded = capture.with_message("Silero-VAD geladen", "zarvo_voice_lib::speech::vad");
  ASSERT_EQ(loaded.size(), 1U);
  // The pointer is checked with ASSERT, because the next line reads through it.
  ASSERT_NE(loaded[0].field("threads"), nullptr);
  EXPECT_EQ(loaded[0].field("threads")->value, "1");
  // With detection switched off the caller gets nothing, but the model loaded before stays in the
  // slot. Only unload_vad_model below empties it, and its repeat logs nothing.
  settings.audio.vad_enabled = false;
  EXPECT_FALSE(testing::run_task(runtime_, load_vad_model(speech, settings)));
  EXPECT_EQ(speech->vad.copy(), model);

  unload_vad_model(*speech);
  unload_vad_model(*speech);
  EXPECT_EQ(capture.with_message("Silero-VAD entladen", "zarvo_voice_lib::speech").size(), 1U);
  EXPECT_FALSE(speech->vad.copy());
}

}  // namespace
}  // namespace zarvo::speech
