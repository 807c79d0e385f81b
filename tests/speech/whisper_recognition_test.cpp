// Recognition on the real library with the generated minimal model, whose
// scripted decoder always answers the known German sentence.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/log.hpp"
#include "speech/recognition.hpp"
#include "speech/whisper_model.hpp"
#include "support/speech/speech_assets.hpp"

namespace zarvo::speech {
namespace {

using testing::kKnownSentence;

constexpr std::string_view kTarget = "zarvo_voice_lib::speech::whisper";

// Loads the model once and shares the handle among the tests, so each run also works on a
// recogniser that earlier runs have used. On failure it gives null, which each test asserts before
// use.
std::shared_ptr<WhisperHandle> minimal_handle() {
  static const auto loaded = load_whisper_blocking({testing::minimal_whisper_model(), "test-minimal", 2, true, false});
  EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message());
  return loaded ? loaded->handle : nullptr;
}

// By default no language is set, so the recogniser has to find it itself. Two threads are asked
// for.
RecognitionOptions options(std::optional<std::string> language = std::nullopt, bool no_timestamps = false) {
  return {std::move(language), std::nullopt, 2, false, no_timestamps};
}

TEST(WhisperRecognition, KnownSentenceAndLanguageComeBack) {
  const auto handle = minimal_handle();
  ASSERT_TRUE(handle);
  const auto samples = testing::tone(16000 * 2);
  for (const bool no_timestamps : {false, true}) {
    log::LogCapture capture;
    // No language is given, so the "de" below comes from detection.
    const auto result = recognize_blocking(*handle, samples, options(std::nullopt, no_timestamps), {}, true);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->text, kKnownSentence);
    EXPECT_EQ(result->language, "de");

    const auto done = capture.with_message("Erkennung abgeschlossen", kTarget);
    ASSERT_EQ(done.size(), 1U);
    const auto& fields = done[0].fields;
    const std::vector<std::string> names{
        "ms",       "audio_ms", "audio_ctx",        "threads",          "no_timestamps", "rms",     "no_speech",
        "segments", "tokens",   "decoder_schritte", "erneut_dekodiert", "chars",         "language"};
    // The size is checked first, so the loop cannot run past the shorter list. Names are compared
    // in order, so moving a field in the log line fails as well.
    ASSERT_EQ(fields.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(fields[i].name, names[i]);
    // 32000 samples at 16 per millisecond.
    EXPECT_EQ(done[0].field("audio_ms")->value, "2000");
    // The smallest context; two seconds are too short to need more.
    EXPECT_EQ(done[0].field("audio_ctx")->value, "320");
    EXPECT_EQ(done[0].field("segments")->value, "1");
    EXPECT_EQ(done[0].field("erneut_dekodiert")->value, "false");
    EXPECT_EQ(done[0].field("chars")->value, "29");
    EXPECT_EQ(done[0].field("language")->value, "de");
    EXPECT_EQ(done[0].field("no_timestamps")->value, no_timestamps ? "true" : "false");
  }
}

TEST(WhisperRecognition, ConfiguredLanguageIsReported) {
  const auto handle = minimal_handle();
  ASSERT_TRUE(handle);
  const auto result = recognize_blocking(*handle, testing::tone(16000), options("en"), {}, true);
  ASSERT_TRUE(result.has_value());
  // The model still answers in German, so this is the configured language handed back and not a
  // detected one.
  EXPECT_EQ(result->language, "en");
}

TEST(WhisperRecognition, FiredTokenDuringTheRunGivesCancelled) {
  const auto handle = minimal_handle();
  ASSERT_TRUE(handle);
  CancelToken cancel;
  // Fired before the call, so the result does not depend on timing.
  cancel.cancel();
  const auto result = recognize_blocking(*handle, testing::tone(16000), options(), cancel, true);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::cancelled);
  // The recogniser stays usable.
  EXPECT_TRUE(recognize_blocking(*handle, testing::tone(16000), options(), {}, true).has_value());
}

TEST(WhisperRecognition, QuietSkipOnlyWhenAsked) {
  const auto handle = minimal_handle();
  ASSERT_TRUE(handle);
  // 0.2 seconds of zeros, with a level of 0.
  const std::vector<float> silence(3200, 0.0F);
  {
    log::LogCapture capture;
    // The last argument asks for the skip. A skipped recording is a success with empty text and no
    // language, not an error, and it leaves its own log line in place of the one for a finished
    // recognition.
    const auto skipped = recognize_blocking(*handle, silence, options(), {}, true);
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(skipped->text, "");
    EXPECT_FALSE(skipped->language.has_value());
    const auto lines = capture.with_message("Nichts gesprochen, keine Erkennung", kTarget);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].field("rms")->value, "0");
    EXPECT_TRUE(capture.with_message("Erkennung abgeschlossen").empty());
  }
  // The warm-up's 16000 zeros go through.
  const auto warm = recognize_blocking(*handle, std::vector<float>(16000, 0.0F), options("en"), {}, false);
  ASSERT_TRUE(warm.has_value());
  EXPECT_EQ(warm->text, kKnownSentence);

  // Exactly the quiet level is not quiet.
  const std::vector<float> at_level(16000, kQuietLevel);
  // The root mean square of equal values is that value, so this meets the limit exactly; quiet
  // means strictly below it.
  EXPECT_FALSE(rms_level(at_level) < kQuietLevel);
}

// The level is summed in lanes of eight: every sample counts, also those
// past the last whole lane and in spans shorter than one.
TEST(WhisperRecognition, LevelCountsEverySample) {
  // 9 and 17 leave one sample past the whole lanes, 80003 leaves three after 10000 lanes.
  for (const std::size_t size : {1U, 7U, 8U, 9U, 17U, 80003U}) {
    std::vector<float> samples(size, 0.0F);
    // The one loud sample sits at the very end, so code that forgets the remainder gives 0. With
    // nine samples the level must be 1/3.
    samples.back() = 1.0F;
    EXPECT_FLOAT_EQ(rms_level(samples), std::sqrt(1.0F / static_cast<float>(size))) << size;
    const auto tone = testing::tone(size);
    // A plain sum in double serves as the reference for a signal in which all samples take part.
    double sum = 0;
    for (const float sample : tone) sum += static_cast<double>(sample) * sample;
    EXPECT_NEAR(rms_level(tone), std::sqrt(sum / static_cast<double>(size)), 1e-6) << size;
  }
}

TEST(WhisperRecognition, AudioContextTable) {
  // The values fit one and a half times samples / 320, plus 32, rounded down and held between 320
  // and 1500. For 160000 samples that is 750 + 32 = 782; 16000 give 107 and are raised to 320; at
  // 313280 the upper limit is reached.
  const std::vector<std::pair<std::size_t, int>> table{{0, 320},      {3200, 320},    {16000, 320},   {61760, 321},
                                                       {160000, 782}, {313280, 1500}, {9600000, 1500}};
  for (const auto& [samples, expected] : table) {
    EXPECT_EQ(audio_context(samples, false), expected) << samples;
    // With the second argument set, the length no longer counts and the full context is used.
    EXPECT_EQ(audio_context(samples, true), 1500) << samples;
  }
}

TEST(WhisperRecognition, ThreadTable) {
  // At least one thread and at most 128 reach the library.
  const std::vector<std::pair<std::uint32_t, int>> table{{0, 1}, {1, 1}, {4, 4}, {128, 128}, {500, 128}};
  for (const auto& [requested, expected] : table) EXPECT_EQ(library_threads(requested), expected) << requested;

  const auto handle = minimal_handle();
  ASSERT_TRUE(handle);
  log::LogCapture capture;
  auto zero_threads = options();
  zero_threads.threads = 0;
  ASSERT_TRUE(recognize_blocking(*handle, testing::tone(16000), zero_threads, {}, true).has_value());
  // The log shows the number asked for, not the one raised to 1 for the library.
  EXPECT_EQ(capture.with_message("Erkennung abgeschlossen")[0].field("threads")->value, "0");
}

TEST(WhisperRecognition, ReturnCodeTexts) {
  EXPECT_EQ(library_failure_text(-1), "Failed to calculate the spectrogram for some reason.");
  EXPECT_EQ(library_failure_text(7), "Failed to run the encoder.");
  EXPECT_EQ(library_failure_text(8), "Failed to run the decoder.");
  // A code without a text of its own gets the general one, with the number in it.
  EXPECT_EQ(library_failure_text(-6), "Generic whisper error. Varies depending on the function. Error code: -6");
}

TEST(WhisperRecognition, NoSpeechFilter) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.9 still stays and 0.95 goes. NaN compares false with everything, yet it must be dropped too,
  // and it must not spoil the highest value, which stays 0.95. An empty list gives 0.
  const auto result = drop_no_speech({{"a", 0.9F}, {"b", 0.95F}, {"c", nan}, {"d", 0.1F}});
  ASSERT_EQ(result.kept.size(), 2U);
  EXPECT_EQ(result.kept[0].text, "a");
  EXPECT_EQ(result.kept[1].text, "d");
  EXPECT_EQ(result.dropped, 2U);
  EXPECT_FLOAT_EQ(result.highest_no_speech, 0.95F);
  EXPECT_FLOAT_EQ(drop_no_speech({}).highest_no_speech, 0.0F);
}

TEST(WhisperRecognition, NulInOptionsFailsTheRun) {
  const auto handle = minimal_handle();
  ASSERT_TRUE(handle);
  // The explicit length keeps the NUL inside the string; built from the literal alone it would end
  // after "d". The library takes C strings, so such a language is refused instead of being
  // silently shortened.
  const auto result = recognize_blocking(*handle, testing::tone(16000), options(std::string("d\0e", 3)), {}, true);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::transcription);
}

class WhisperLoadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("zarvo-whisper-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Runs even after a failed ASSERT, so the model copies do not pile up.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(WhisperLoadFailure, BadPathsAndFiles) {
  const auto model = testing::minimal_whisper_model();
  const auto truncated = dir_ / "truncated.bin";
  std::filesystem::copy_file(model, truncated);
  // The start of the file stays valid and its data breaks off midway.
  std::filesystem::resize_file(truncated, std::filesystem::file_size(model) / 2);
  const auto header_only = dir_ / "header.bin";
  {
    std::ifstream in(model, std::ios::binary);
    std::string head(48, '\0');
    in.read(head.data(), 48);
    std::ofstream(header_only, std::ios::binary) << head;
  }
  // The byte 0xFF occurs in no valid UTF-8. The copy is a complete model, so the name alone is at
  // fault.
  const auto not_utf8 = dir_ / std::string("mod\xff.bin");
  std::filesystem::copy_file(model, not_utf8);
  // The length of 2 is needed to append the NUL together with the x. The NUL then stands right
  // behind the original path, so its index is that path's length.
  const std::filesystem::path with_nul(model.native() + std::string("\0x", 2));

  struct Case {
    std::filesystem::path path;
    ErrorKind kind;
    std::string detail;
  };
  // A directory counts as a missing model, just like an absent file. Files that exist but cannot
  // be read as a recognition model count as corrupt, the voice-activity model among them. Names
  // that cannot be passed on are transcription errors and carry a detail.
  const std::vector<Case> cases{
      {dir_ / "absent.bin", ErrorKind::model_missing, ""},
      {dir_, ErrorKind::model_missing, ""},
      {truncated, ErrorKind::model_corrupt, ""},
      {header_only, ErrorKind::model_corrupt, ""},
      {testing::silero_model(), ErrorKind::model_corrupt, ""},
      {not_utf8, ErrorKind::transcription, "Invalid UTF-8 detected in a string from Whisper. Index: 0."},
      {with_nul, ErrorKind::transcription,
       "A null byte was detected in a user-provided string. Index: " + std::to_string(model.native().size())},
  };
  for (const auto& c : cases) {
    const auto loaded = load_whisper_blocking({c.path, "x", 1, false, false});
    ASSERT_FALSE(loaded.has_value()) << c.path;
    EXPECT_EQ(loaded.error().kind(), c.kind) << c.path;
    EXPECT_EQ(loaded.error().detail(), c.detail) << c.path;
  }
}

TEST(WhisperLoad, DescriptorAndLogLines) {
  log::LogCapture capture;
  // Loads anew instead of using minimal_handle, whose single load may have happened before this
  // capture began.
  const auto loaded = load_whisper_blocking({testing::minimal_whisper_model(), "test-minimal", 3, true, false});
  ASSERT_TRUE(loaded.has_value());
  // The descriptor keeps the thread count as requested and names the library version.
  EXPECT_EQ(loaded->descriptor, (EngineDescriptor{ComputeBackend::cpu, "test-minimal", true, "1.8.3", 3}));
  const auto lines = capture.with_message("Modell geladen", kTarget);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].field("flash_attn")->value, "false");  // only together with the graphics card
  EXPECT_EQ(lines[0].field("backend")->value, "cpu");
  EXPECT_EQ(capture.with_message("ggml-Befehlssätze", kTarget).size(), 1U);
}

}  // namespace
}  // namespace zarvo::speech
