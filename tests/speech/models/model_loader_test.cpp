// load_recognizer on the real library with catalogue rows for the generated
// minimal model and the Silero file.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>

#include "base/log.hpp"
#include "speech/models/model_loader.hpp"
#include "support/speech/speech_fixture.hpp"

namespace zarvo::speech {
namespace {

using Loader = testing::SpeechFixture;

std::size_t count_lines(const log::LogCapture& capture, std::string_view message) {
  return capture.with_message(message).size();
}

TEST_F(Loader, ConcurrentRequestsLoadOnce) {
  mark_ready(whisper_entry());
  auto speech = make_state();
  log::LogCapture capture;
  // The tasks are only built here and start when run_task drives them, so the two threads below
  // let the requests overlap.
  auto first = load_recognizer(speech, settings_for());
  auto second = load_recognizer(speech, settings_for());
  auto a = std::async(std::launch::async, [&] { return testing::run_task(runtime_, std::move(first)); });
  auto b = std::async(std::launch::async, [&] { return testing::run_task(runtime_, std::move(second)); });
  const auto ra = a.get();
  const auto rb = b.get();
  ASSERT_TRUE(ra.has_value()) << ra.error().message();
  ASSERT_TRUE(rb.has_value());
  EXPECT_EQ(ra->get(), rb->get());
  EXPECT_EQ(count_lines(capture, "Modell geladen"), 1U);
  EXPECT_EQ(count_lines(capture, "Modell entladen"), 0U);
  EXPECT_FALSE(speech->loading.load());
  EXPECT_EQ(speech->loaded_key.copy(), (LoadKey{"minimal", 2, false, core::WhisperBackend::auto_}));

  // Another thread count is another key: loaded again, the old one unloaded.
  const auto third = testing::run_task(runtime_, load_recognizer(speech, settings_for("minimal", 3)));
  ASSERT_TRUE(third.has_value());
  // ra still holds the first recognizer, so its address cannot have been given to the new one, and
  // different pointers really mean a second load.
  EXPECT_NE(third->get(), ra->get());
  EXPECT_EQ(count_lines(capture, "Modell geladen"), 2U);
  EXPECT_EQ(count_lines(capture, "Modell entladen"), 1U);
  EXPECT_FALSE(speech->last_used.copy().has_value());  // the unload of this load cleared it
}

// A blocking load that waits for the test's word, counting loads in flight.
struct GatedLoads {
  // Guards the counters and open while loads run; changed is notified when a load enters and when
  // the gate opens.
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  int in_flight = 0;
  int most_in_flight = 0;
  bool open = false;

  // The returned function keeps a pointer to this gate, so the gate must outlive every load made
  // through it.
  std::function<Result<LoadedWhisper>(const WhisperLoadRequest&)> wrap() {
    return [this](const WhisperLoadRequest& request) {
      {
        std::unique_lock lock(mutex);
        ++entered;
        // ++in_flight comes first, so the maximum includes this load: two loads inside at once
        // would give 2.
        most_in_flight = std::max(most_in_flight, ++in_flight);
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
      }
      // The lock is not held during the real load; otherwise a second load could not enter and be
      // counted.
      auto loaded = load_whisper_blocking(request);
      std::lock_guard lock(mutex);
      --in_flight;
      return loaded;
    };
  }
  void wait_entered(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return entered >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    // The gate stays open, so a load that enters later passes without waiting.
    open = true;
    changed.notify_all();
  }
};

// Starts a load through `gate` and gives it up once the blocking load runs;
// gives what the caller ended with.
std::exception_ptr abandon_load(runtime::Runtime& runtime, const std::shared_ptr<SpeechState>& speech, GatedLoads& gate,
                                core::Settings settings) {
  asio::cancellation_signal give_up;
  std::promise<std::exception_ptr> abandoned;
  asio::co_spawn(runtime.executor(), load_recognizer(speech, std::move(settings)),
                 asio::bind_cancellation_slot(give_up.slot(),
                                              [&](std::exception_ptr failure, Result<std::shared_ptr<Recognizer>>) {
                                                // Null would mean the request ended without an
                                                // exception; a cancelled coroutine ends with one.
                                                abandoned.set_value(failure);
                                              }));
  // Giving up earlier could cancel the request before the blocking load began, and nothing would
  // be left running to test.
  gate.wait_entered(1);
  // A cancellation_signal is not thread-safe, so the runtime's executor emits it, not the test
  // thread.
  asio::post(runtime.executor(), [&] { give_up.emit(asio::cancellation_type::terminal); });
  // The handlers refer to give_up and abandoned on this stack, so the function waits until the
  // completion handler has run.
  return abandoned.get_future().get();
}

TEST_F(Loader, AbandonedLoadLeavesNoParallelLoadAndLoadingClear) {
  mark_ready(whisper_entry());
  GatedLoads gate;
  SpeechEnvironment env;
  env.load_whisper = gate.wrap();
  auto speech = make_state(std::move(env));

  EXPECT_NE(abandon_load(runtime_, speech, gate, settings_for("minimal", 2)), nullptr);  // the caller gave up
  EXPECT_TRUE(speech->loading.load());  // while the blocking load goes on

  // run_task blocks its caller and the gate is still closed, so the second request needs its own
  // thread while this one opens the gate. Its key differs in the thread count, so it cannot reuse
  // the first load.
  auto second = std::async(std::launch::async, [&] {
    return testing::run_task(runtime_, load_recognizer(speech, settings_for("minimal", 3)));
  });
  gate.release();
  const auto result = second.get();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  // Two loads entered but never together: the second began only after the abandoned one had left,
  // although nobody waited for that one any more.
  EXPECT_EQ(gate.most_in_flight, 1);
  EXPECT_EQ(gate.entered, 2);
  EXPECT_FALSE(speech->loading.load());
  EXPECT_EQ(speech->loaded_key.copy()->threads, 3U);
}

TEST_F(Loader, AnAbandonedLoadDiscardsItsRecognizer) {
  mark_ready(whisper_entry());
  GatedLoads gate;
  SpeechEnvironment env;
  env.load_whisper = gate.wrap();
  auto speech = make_state(std::move(env));

  (void)abandon_load(runtime_, speech, gate, settings_for());
  gate.release();
  // The slot is empty while the load runs too, so the checks below mean something only after
  // loading has cleared.
  ASSERT_TRUE(testing::wait_until([&] { return !speech->loading.load(); }));
  // Nobody asked for it any more; in the slot it would count as loaded for
  // settings that may have changed since.
  EXPECT_FALSE(speech->recognizer.copy());
  EXPECT_FALSE(speech->loaded_key.copy());
}

TEST_F(Loader, ChecksumOfUnverifiedFileMarkedOnce) {
  auto speech = make_state();
  log::LogCapture capture;
  // No mark_ready here: the file has the right size but no mark, so the first load hashes it and
  // writes the mark.
  ASSERT_TRUE(testing::run_task(runtime_, load_recognizer(speech, settings_for())).has_value());
  EXPECT_EQ(
      capture.with_message("Prüfsumme noch nicht bestätigt, wird jetzt geprüft", "zarvo_voice_lib::speech").size(), 1U);
  EXPECT_EQ(capture.with_message("Prüfsumme bestätigt", "zarvo_voice_lib::speech::models").size(), 1U);
  std::ifstream mark(dir_ / (whisper_entry().file_name + ".sha256"));
  std::string content((std::istreambuf_iterator<char>(mark)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, whisper_entry().sha256);

  // Three threads instead of two force a new load, which looks at the file again; the mark now
  // spares it the hashing, and the count stays 1.
  ASSERT_TRUE(testing::run_task(runtime_, load_recognizer(speech, settings_for("minimal", 3))).has_value());
  EXPECT_EQ(capture.with_message("Prüfsumme bestätigt").size(), 1U);
}

TEST_F(Loader, UnwritableCheckMarkFailsAndTheNextRequestChecksAgain) {
  std::filesystem::create_directory(dir_ / (whisper_entry().file_name + ".sha256"));  // blocks the write, even for root
  auto speech = make_state();
  log::LogCapture capture;
  // The failed write leaves no mark, so the second attempt hashes the file again and fails in the
  // same way, which gives two log lines.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto result = testing::run_task(runtime_, load_recognizer(speech, settings_for()));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::internal);
    EXPECT_EQ(result.error().detail(), "Prüfmarke nicht schreibbar: Is a directory (os error 21)");
  }
  EXPECT_EQ(capture.with_message("Prüfsumme noch nicht bestätigt, wird jetzt geprüft").size(), 2U);
  EXPECT_FALSE(speech->recognizer.copy());
}

TEST_F(Loader, UpperCaseCatalogueDigestIsAcceptedAndKeptInTheMark) {
  auto entry = whisper_entry();
  // Hashing gives lower-case digits, so the match must ignore case. The unsigned char parameter
  // keeps toupper within its allowed range.
  std::ranges::transform(entry.sha256, entry.sha256.begin(), [](unsigned char c) { return std::toupper(c); });
  catalogue_ = std::make_unique<ModelCatalogue>(std::vector<ModelEntry>{entry}, vad_entry());
  auto speech = make_state();
  ASSERT_TRUE(testing::run_task(runtime_, load_recognizer(speech, settings_for())).has_value());
  std::ifstream mark(dir_ / (entry.file_name + ".sha256"));
  std::string content((std::istreambuf_iterator<char>(mark)), std::istreambuf_iterator<char>());
  // The mark takes the catalogue's spelling, not that of the computed digest.
  EXPECT_EQ(content, entry.sha256);
}

TEST_F(Loader, DigestMismatchIsCorruptAndLeavesNoMark) {
  auto entry = whisper_entry();
  const std::string real_digest = entry.sha256;
  // The length is right, but the digest belongs to other bytes, so the size check passes and only
  // the hash shows the mismatch.
  entry.sha256 = std::string(64, '0');
  catalogue_ = std::make_unique<ModelCatalogue>(std::vector<ModelEntry>{entry}, vad_entry());
  auto speech = make_state();
  log::LogCapture capture;
  const auto result = testing::run_task(runtime_, load_recognizer(speech, settings_for()));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::model_corrupt);
  const auto lines = capture.with_message("Prüfsumme stimmt nicht", "zarvo_voice_lib::speech::models");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].field("erhalten")->value, real_digest);
  // A mark would make the next request take the file as ready without hashing it.
  EXPECT_FALSE(std::filesystem::exists(dir_ / (entry.file_name + ".sha256")));
}

TEST_F(Loader, UnreadyFilesAndBadIdsLeaveTheEngineAsItWas) {
  mark_ready(whisper_entry());
  const auto absent = ModelEntry{"absent", "", "absent.bin", std::string(64, 'a'), "", "", "", "", 10, 1};
  const auto partial = ModelEntry{"partial", "", "partial.bin", std::string(64, 'a'), "", "", "", "", 10, 1};
  // Points at the intact minimal model but claims 10 bytes, so the size does not fit and the file
  // counts as damaged.
  const auto damaged =
      ModelEntry{"damaged", "", whisper_entry().file_name, whisper_entry().sha256, "", "", "", "", 10, 1};
  std::ofstream(dir_ / "partial.bin.part") << "abc";
  catalogue_ =
      std::make_unique<ModelCatalogue>(std::vector<ModelEntry>{whisper_entry(), absent, partial, damaged}, vad_entry());
  auto speech = make_state();
  ASSERT_TRUE(testing::run_task(runtime_, load_recognizer(speech, settings_for())).has_value());
  const auto before = speech->recognizer.copy();

  struct Case {
    std::string model;
    ErrorKind kind;
    std::string detail;
  };
  // The Silero file is ready, so its refusal below comes from its kind and not from its state.
  mark_ready(vad_entry());
  const std::vector<Case> cases{
      {"absent", ErrorKind::model_missing, ""},
      {"partial", ErrorKind::model_missing, ""},
      {"damaged", ErrorKind::model_corrupt, ""},
      {"Minimal", ErrorKind::config_invalid, "Unbekanntes Modell „Minimal“."},
      {"silero-v6.2.0", ErrorKind::config_invalid, "„silero-v6.2.0“ ist kein Whisper-Modell."},
  };
  for (const auto& c : cases) {
    const auto result = testing::run_task(runtime_, load_recognizer(speech, settings_for(c.model)));
    ASSERT_FALSE(result.has_value()) << c.model;
    EXPECT_EQ(result.error().kind(), c.kind) << c.model;
    EXPECT_EQ(result.error().detail(), c.detail) << c.model;
    // The same pointer shows that a request is refused before the loaded recognizer is given up.
    EXPECT_EQ(speech->recognizer.copy(), before) << c.model;
    EXPECT_FALSE(speech->loading.load());
  }
}

TEST_F(Loader, NoteOfTheComputePathIsSetAndCleared) {
  mark_ready(whisper_entry());
  auto speech = make_state();
  log::LogCapture capture;
  auto cuda_wish = settings_for();
  cuda_wish.whisper.backend = core::WhisperBackend::cuda;
  ASSERT_TRUE(testing::run_task(runtime_, load_recognizer(speech, cuda_wish)).has_value());
  const auto note = speech->note.copy();
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(*note,
            "Diese Programmfassung ist für „Prozessor“ übersetzt. „NVIDIA (CUDA)“ liesse sich nur mit einer "
            "anderen Fassung nutzen.");
  EXPECT_EQ(capture.with_message("Rechenpfad weicht vom Wunsch ab", "zarvo_voice_lib::speech").size(), 1U);

  auto cpu = settings_for();
  // The wish is part of the load key, so this loads anew; the wish now fits the build, and the old
  // note goes.
  cpu.whisper.backend = core::WhisperBackend::cpu;
  ASSERT_TRUE(testing::run_task(runtime_, load_recognizer(speech, cpu)).has_value());
  EXPECT_FALSE(speech->note.copy().has_value());
}

// The GPU build with a card that has room: the load asks for the card first.
SpeechEnvironment gpu_build(std::function<Result<LoadedWhisper>(const WhisperLoadRequest&)> load) {
  // The probe answers for a card that need not exist, so these tests also run without one; load
  // must therefore not pass a request with use_gpu set on to the real library.
  SpeechEnvironment env;
  env.compiled_backend = ComputeBackend::cuda;
  env.probes.detect_gpu = [] { return std::optional<GpuInfo>(GpuInfo{8192}); };
  env.load_whisper = std::move(load);
  return env;
}

TEST_F(Loader, AFailedLoadOnTheCardIsRetriedOnTheProcessor) {
  mark_ready(whisper_entry());
  std::vector<bool> on_card;
  auto speech = make_state(gpu_build([&](const WhisperLoadRequest& request) -> Result<LoadedWhisper> {
    on_card.push_back(request.use_gpu);
    // Only the try on the card fails; the retry reaches the real loader with use_gpu false.
    if (request.use_gpu) return fail(AppError(ErrorKind::model_corrupt));
    return load_whisper_blocking(request);
  }));
  log::LogCapture capture;
  const auto loaded = testing::run_task(runtime_, load_recognizer(speech, settings_for()));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(on_card, (std::vector<bool>{true, false}));
  EXPECT_EQ((*loaded)->descriptor().backend, ComputeBackend::cpu);
  EXPECT_EQ(speech->note.copy(),
            "Das Modell liess sich nicht auf der Grafikkarte laden. Die Erkennung läuft auf dem Prozessor.");
  EXPECT_EQ(capture.with_message("Laden auf der Grafikkarte fehlgeschlagen, neuer Versuch auf dem Prozessor").size(),
            1U);
}

TEST_F(Loader, OnlyAFileTheProcessorCannotLoadEitherIsCorrupt) {
  mark_ready(whisper_entry());
  int loads = 0;
  auto speech = make_state(gpu_build([&](const WhisperLoadRequest&) -> Result<LoadedWhisper> {
    ++loads;
    return fail(AppError(ErrorKind::model_corrupt));
  }));
  const auto loaded = testing::run_task(runtime_, load_recognizer(speech, settings_for()));
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind(), ErrorKind::model_corrupt);
  // Card first, then processor; model_corrupt reaches the caller only when the second try has
  // failed as well.
  EXPECT_EQ(loads, 2);
  // Nothing runs on the processor, so the note about the switch must not be left.
  EXPECT_FALSE(speech->note.copy().has_value());
}

}  // namespace
}  // namespace zarvo::speech
