// Voice-activity detection with the real Silero model, converted at set-up
// from the published ONNX weights, held against whisper.cpp's own detection
// over the same file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "base/log.hpp"
#include "speech/half_precision.hpp"
#include "speech/vad.hpp"
#include "support/speech/library_vad.hpp"
#include "support/speech/speech_assets.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::speech {
namespace {

constexpr std::string_view kTarget = "zarvo_voice_lib::speech::vad";

// The static loads the model once for all tests of the process. A failed load gives null, so each
// test asserts the pointer before using it.
std::shared_ptr<VadModel> silero() {
  static const auto model = vad_load(testing::silero_model());
  EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message());
  return model ? *model : nullptr;
}

using testing::LibraryVad;

// One shared library instance serves all tests. Its probability table gets its size once, which is
// why callers that pass their own probabilities must keep to one length.
LibraryVad& library() {
  static LibraryVad vad;
  EXPECT_TRUE(vad.loaded());
  return vad;
}

// The state starts new for each recording and is carried from chunk to chunk, so chunks must go in
// order. The result has one value per started chunk: 300 samples give one, 46080 give 90 and 46081
// give 91. Empty input gives an empty list.
std::vector<float> our_probabilities(const VadModel& model, std::span<const float> samples) {
  SileroState state;
  std::vector<float> out;
  for (std::size_t at = 0; at < samples.size(); at += kSileroChunk) {
    // Zeroed anew in each round, so a short last piece is followed by silence and not by the rest
    // of the chunk before.
    std::array<float, kSileroChunk> chunk{};
    const auto piece = samples.subspan(at, std::min(kSileroChunk, samples.size() - at));
    std::copy(piece.begin(), piece.end(), chunk.begin());
    out.push_back(silero_probability(model.weights(), state, chunk));
  }
  return out;
}

std::vector<float> noise(std::size_t samples, float amplitude) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  std::vector<float> out(samples);
  for (auto& s : out) s = uniform(random);
  return out;
}

std::vector<float> scaled(std::vector<float> samples, float factor) {
  // The clamp keeps samples within full scale. At factor 20 everything above 0.05 is cut flat,
  // which makes the overdriven case.
  for (auto& s : samples) s = std::clamp(s * factor, -1.0F, 1.0F);
  return samples;
}

struct Recording {
  const char* name;
  std::vector<float> samples;
};

// Speech at its level, whispered far below it (into the subnormal halves)
// and overdriven; silence, a tone and noise; lengths below one chunk, of
// whole chunks and just past them.
std::vector<Recording> recordings() {
  const auto speech = testing::german_speech_sample();
  // The min keeps the end iterator inside the recording when fewer than n samples exist.
  auto cut = [&](std::size_t n) {
    return std::vector<float>(speech.begin(), speech.begin() + std::min(n, speech.size()));
  };
  // The 300-sample piece is cut without such a limit, so the speech sample must hold at least
  // 20300 samples.
  return {
      {"speech", speech},
      {"speech, faint", scaled(speech, 1e-4F)},
      {"speech, overdriven", scaled(speech, 20.0F)},
      {"speech, 512 x 90", cut(kSileroChunk * 90)},
      {"speech, 512 x 90 + 1", cut(kSileroChunk * 90 + 1)},
      {"speech, 300 samples", std::vector<float>(speech.begin() + 20000, speech.begin() + 20300)},
      {"silence", std::vector<float>(16000 * 3, 0.0F)},
      {"silence, 511 samples", std::vector<float>(511, 0.0F)},
      {"tone", testing::tone(16000 * 2 + 17, 0.3F)},
      {"noise", noise(16000 * 2, 0.5F)},
  };
}

TEST(Vad, ProbabilitiesAreTheLibrarys) {
  const auto model = silero();
  ASSERT_TRUE(model);
  for (const auto& recording : recordings()) {
    const auto ours = our_probabilities(*model, recording.samples);
    const auto theirs = library().probabilities(recording.samples);
    // Without this, two empty lists would count as agreement.
    ASSERT_FALSE(theirs.empty()) << recording.name;
    ASSERT_EQ(ours.size(), theirs.size()) << recording.name;
    float largest = 0.0F;
    for (std::size_t i = 0; i < ours.size(); ++i) largest = std::max(largest, std::fabs(ours[i] - theirs[i]));
    // The two computations may differ in rounding, so the largest gap is bounded instead of asking
    // for equal bits.
    EXPECT_LT(largest, 1e-4F) << recording.name;
  }
}

TEST(Vad, SegmentsAndRangeAreTheLibrarys) {
  const auto model = silero();
  ASSERT_TRUE(model);
  for (const auto& recording : recordings()) {
    for (const float sensitivity : {0.0F, 0.5F, 1.0F}) {
      // Both sides get the same rules, so a difference can come only from the probabilities or
      // from the way segments are formed.
      const auto rules = vad_segment_rules(sensitivity);
      const auto theirs = library().segments(recording.samples, rules);
      EXPECT_EQ(speech_segments(our_probabilities(*model, recording.samples), rules), theirs)
          << recording.name << " at " << sensitivity;
      // vad_detect does the whole way from samples to range. Its counterpart folds the library's
      // segments with our own speech_range_of, whose arithmetic has its own table in
      // SegmentsFoldIntoOneRange.
      EXPECT_EQ(vad_detect(*model, recording.samples, sensitivity), speech_range_of(theirs, recording.samples.size()))
          << recording.name << " at " << sensitivity;
    }
  }
}

// Rules the program does not use itself (padding, a length limit, longer
// minimums) over probabilities that flicker around the thresholds.
TEST(Vad, SegmentRulesAreTheLibrarys) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(0.0F, 1.0F);
  // The rows vary the threshold, both minimums, the length limit and the padding together, because
  // these rules affect one another: padding of 200 ms can meet the neighbour across a short gap.
  const std::vector<SegmentRules> table{
      vad_segment_rules(0.5F),
      {.threshold = 0.5F, .min_speech_ms = 250, .min_silence_ms = 100, .max_speech_s = FLT_MAX, .pad_ms = 30},
      {.threshold = 0.3F, .min_speech_ms = 100, .min_silence_ms = 300, .max_speech_s = 1.0F, .pad_ms = 200},
      {.threshold = 0.6F, .min_speech_ms = 50, .min_silence_ms = 50, .max_speech_s = 2.5F, .pad_ms = 0},
      {.threshold = 0.1F, .min_speech_ms = 0, .min_silence_ms = 0, .max_speech_s = 0.5F, .pad_ms = 10},
  };
  for (int run = 0; run < 40; ++run) {
    // Runs of speech and silence of random lengths, with noise on them.
    std::vector<float> probabilities;
    while (probabilities.size() < 600) {
      // Half of the runs lie at a speech level, half near silence.
      const float level = uniform(random) < 0.5F ? 0.9F : 0.05F;
      const auto length = static_cast<std::size_t>(1 + uniform(random) * 40);
      for (std::size_t i = 0; i < length; ++i) {
        // The noise reaches 0.4 to either side. Speech at 0.9 thus spreads over 0.5 to 1 after the
        // clamp and silence at 0.05 over 0 to 0.45, so values cross the table's thresholds within
        // a run as well as between runs.
        probabilities.push_back(std::clamp(level + (uniform(random) - 0.5F) * 0.8F, 0.0F, 1.0F));
      }
    }
    // One length for all runs: the library's table is sized once.
    probabilities.resize(600);
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(speech_segments(probabilities, table[i]), library().segments_of_probabilities(probabilities, table[i]))
          << "run " << run << ", rules " << i;
    }
  }
}

TEST(Vad, PiecesOfAnyLengthGiveTheWholePass) {
  const auto model = silero();
  ASSERT_TRUE(model);
  const auto samples = testing::german_speech_sample();
  const auto whole = vad_detect(*model, samples, 0.5F);
  // If nothing were found, the comparison at the end could pass with two empty results.
  ASSERT_TRUE(whole);
  // As the ticks of a recording deliver them: uneven, some below a chunk.
  const std::vector<std::size_t> pieces{1, 511, 513, 4000, 7, 1024, 3999, 512, 0, 2, 250 * 16};
  const auto detection = model->start_detection(0.5F);
  std::size_t at = 0;
  for (std::size_t i = 0; at < samples.size(); ++i) {
    // The piece lengths repeat until the samples run out, and the last piece is cut to what is
    // left. The zero entry leaves the position where it is, but the index moves on, so the loop
    // still ends.
    const auto n = std::min(pieces[i % pieces.size()], samples.size() - at);
    detection->feed(std::span(samples).subspan(at, n));
    at += n;
  }
  // A detection that dropped or padded the rest of a piece at each feed would see other chunks
  // than the single pass and could give another range.
  EXPECT_EQ(detection->finish(Stopwatch{}), whole);
}

// Takes the first and last samples louder than 0.01 as a rough measure of where speech lies,
// independent of the model.
TEST(Vad, BracketsSpeechPaddedWithSilence) {
  const auto model = silero();
  ASSERT_TRUE(model);
  const auto samples = testing::german_speech_sample();
  ASSERT_GT(samples.size(), 16000U * 3);
  // Starting values at the opposite ends let the first loud sample set both.
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) > 0.01F) {
      first = std::min(first, i);
      last = i;
    }
  }
  log::LogCapture capture;

  const auto range = vad_detect(*model, samples, 0.5F);

  ASSERT_TRUE(range.has_value());
  // 0.3 seconds, or 4800 samples at 16 kHz. Detection works in steps of 512 samples and cannot
  // meet single samples.
  constexpr double kTolerance = 0.3 * 16000;
  EXPECT_NEAR(static_cast<double>(range->start), static_cast<double>(first), kTolerance);
  EXPECT_NEAR(static_cast<double>(range->end), static_cast<double>(last), kTolerance);
  EXPECT_LE(range->end, samples.size());
  const auto logged = capture.with_message("Sprachbereich bestimmt", kTarget);
  ASSERT_EQ(logged.size(), 1U);
  // 16 samples make one millisecond; the division drops the remainder.
  EXPECT_EQ(logged[0].field("von_ms")->value, std::to_string(range->start / 16));
}

TEST(Vad, FindsNothingInSilenceOrEmptyInput) {
  const auto model = silero();
  ASSERT_TRUE(model);
  log::LogCapture capture;
  EXPECT_FALSE(vad_detect(*model, std::vector<float>(16000 * 3, 0.0F), 0.5F));
  EXPECT_EQ(capture.with_message("Kein Sprachabschnitt gefunden", kTarget).size(), 1U);

  // Drops the line from the silent case, so the check below sees only what the empty input logs.
  // Silence is reported once, empty input not at all.
  capture.clear();
  EXPECT_FALSE(vad_detect(*model, {}, 0.5F));
  EXPECT_TRUE(capture.records().empty());
}

TEST(Vad, RulesFollowTheSensitivity) {
  // The thresholds run evenly from 0.2 to 0.8, and sensitivities outside 0 to 1 count as the
  // nearer end: -3 gives 0.2 and 7 gives 0.8.
  const std::vector<std::pair<float, float>> table{
      {0.0F, 0.2F}, {0.5F, 0.5F}, {1.0F, 0.8F}, {-3.0F, 0.2F}, {7.0F, 0.8F}};
  for (const auto& [sensitivity, threshold] : table) {
    EXPECT_FLOAT_EQ(vad_segment_rules(sensitivity).threshold, threshold) << sensitivity;
  }
  const auto rules = vad_segment_rules(0.5F);
  EXPECT_EQ(rules.min_speech_ms, 120);
  EXPECT_EQ(rules.min_silence_ms, 100);
  EXPECT_EQ(rules.max_speech_s, std::numeric_limits<float>::max());
  EXPECT_EQ(rules.pad_ms, 0);
}

TEST(Vad, SegmentsFoldIntoOneRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<std::pair<float, float>> segments;
    std::size_t samples;
    std::optional<SpeechRange> expected;
  };
  // Segment times are hundredths of a second, 160 samples each. The range runs from the earliest
  // start to the latest end, gaps included: 13 and 310 give 2080 and 49600. An end at 900 would be
  // 144000 and is cut to 64000, a start at -5 becomes 0. NaN bounds are passed over, and a start
  // behind its end gives no range.
  const std::vector<Case> cases{
      {{{13, 80}, {150, 310}}, 64000, SpeechRange{2080, 49600}},
      {{{0, 80}, {150, 900}}, 64000, SpeechRange{0, 64000}},
      {{{nan, 80}, {20, nan}}, 64000, SpeechRange{3200, 12800}},
      {{{-5, 10}}, 64000, SpeechRange{0, 1600}},
      {{{50, 40}}, 64000, std::nullopt},
      {{}, 64000, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(speech_range_of(c.segments, c.samples), c.expected);
}

TEST(Vad, LoadFailures) {
  const auto missing = vad_load("/nonexistent/ggml-silero.bin");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), ErrorKind::model_missing);

  constexpr auto kRefused =
      "Die Transkription ist fehlgeschlagen: VAD-Modell nicht ladbar: Whisper returned a null pointer.";
  // A valid recognition model is still no voice-activity model. It gets the same message as a
  // damaged file.
  const auto whisper = vad_load(testing::minimal_whisper_model());
  ASSERT_FALSE(whisper.has_value());
  EXPECT_EQ(whisper.error().message(), kRefused);

  // The real file cut short, and with one byte too many.
  testing::TempDir dir;
  std::ifstream in(testing::silero_model(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& damaged : {bytes.substr(0, bytes.size() - 1), bytes + '\0', bytes.substr(0, 100)}) {
    const auto path = dir.path() / "silero.bin";
    // The unnamed stream closes at the end of this statement, so the bytes are on file before
    // vad_load opens it. Each round overwrites the one before.
    std::ofstream(path, std::ios::binary) << damaged;
    const auto refused = vad_load(path);
    ASSERT_FALSE(refused.has_value()) << damaged.size();
    EXPECT_EQ(refused.error().message(), kRefused);
  }
}

// Every half-precision number stays itself, and a value halfway between two
// neighbours goes to the one with the even last bit, also among the
// subnormal halves and at the edge to infinity.
TEST(Vad, RoundsToHalfPrecisionLikeTheTensorLibrary) {
  // 0x7C00 is the pattern of infinity, so the loop takes zero and all positive finite halves; the
  // negative ones are checked by sign.
  for (std::uint32_t bits = 0; bits < 0x7C00; ++bits) {
    const float value = half_to_float(static_cast<std::uint16_t>(bits));
    ASSERT_EQ(round_to_half(value), value) << bits;
    ASSERT_EQ(round_to_half(-value), -value) << bits;
    if (bits == 0x7BFF) break;  // the largest; beyond it lies infinity
    const float next = half_to_float(static_cast<std::uint16_t>(bits + 1));
    // A float has 13 more fraction bits than a half, so the midpoint is exact and a true tie.
    const float between = value + (next - value) / 2;
    // From 0x3C00, which is 1.0, the tie goes down to 1.0; from 0x3C01 it goes up to 0x3C02.
    const float even = (bits & 1U) == 0 ? value : next;
    ASSERT_EQ(round_to_half(between), even) << bits;
    // One float step below the midpoint is no tie any more and must go down, whatever the last
    // bit.
    ASSERT_EQ(round_to_half(std::nextafter(between, 0.0F)), value) << bits;
  }
  EXPECT_EQ(half_to_float(0x3C00), 1.0F);
  EXPECT_EQ(half_to_float(0x0001), 0x1.0p-24F);
  // 65520 lies midway between 65504, the largest half, and 65536, which a half cannot hold. The
  // tie goes to infinity, and the next float below stays finite.
  EXPECT_TRUE(std::isinf(round_to_half(65520.0F)));
  EXPECT_EQ(round_to_half(std::nextafter(65520.0F, 0.0F)), 65504.0F);
}

}  // namespace
}  // namespace zarvo::speech
