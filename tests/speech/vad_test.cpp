// Voice-activity detection with the real Silero model, converted at set-up
// from the published ONNX weights.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/log.hpp"
#include "speech/vad.hpp"
#include "support/speech/speech_assets.hpp"

namespace zarvo::speech {
namespace {

constexpr std::string_view kTarget = "zarvo_voice_lib::speech::vad";

std::shared_ptr<VadModel> silero() {
  static const auto model = vad_load(testing::silero_model(), 1);
  EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message());
  return model ? *model : nullptr;
}

// Where the sample is audible, in samples.
std::pair<std::size_t, std::size_t> audible(const std::vector<float>& samples) {
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) > 0.01F) {
      first = std::min(first, i);
      last = i;
    }
  }
  return {first, last};
}

TEST(Vad, BracketsSpeechPaddedWithSilence) {
  const auto model = silero();
  ASSERT_TRUE(model);
  const auto samples = testing::german_speech_sample();
  ASSERT_GT(samples.size(), 16000U * 3);
  const auto [first, last] = audible(samples);
  log::LogCapture capture;

  const auto range = vad_detect(*model, samples, 0.5F);

  ASSERT_TRUE(range.has_value()) << range.error().message();
  ASSERT_TRUE(range->has_value());
  constexpr double kTolerance = 0.3 * 16000;
  EXPECT_NEAR(static_cast<double>((*range)->start), static_cast<double>(first), kTolerance);
  EXPECT_NEAR(static_cast<double>((*range)->end), static_cast<double>(last), kTolerance);
  EXPECT_LE((*range)->end, samples.size());
  EXPECT_EQ(capture.with_message("Sprachbereich bestimmt", kTarget).size(), 1U);
}

TEST(Vad, FindsNothingInSilenceOrEmptyInput) {
  const auto model = silero();
  ASSERT_TRUE(model);
  log::LogCapture capture;
  const auto silence = vad_detect(*model, std::vector<float>(16000 * 3, 0.0F), 0.5F);
  ASSERT_TRUE(silence.has_value());
  EXPECT_FALSE(silence->has_value());
  EXPECT_EQ(capture.with_message("Kein Sprachabschnitt gefunden", kTarget).size(), 1U);

  capture.clear();
  const auto empty = vad_detect(*model, {}, 0.5F);
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->has_value());
  EXPECT_TRUE(capture.records().empty());
}

TEST(Vad, ParametersFollowTheSensitivity) {
  const std::vector<std::pair<float, float>> table{
      {0.0F, 0.2F}, {0.5F, 0.5F}, {1.0F, 0.8F}, {-3.0F, 0.2F}, {7.0F, 0.8F}};
  for (const auto& [sensitivity, threshold] : table) {
    EXPECT_FLOAT_EQ(vad_detection_params(sensitivity).threshold, threshold) << sensitivity;
  }
  const auto p = vad_detection_params(0.5F);
  EXPECT_EQ(p.min_speech_duration_ms, 120);
  EXPECT_EQ(p.min_silence_duration_ms, 100);
  EXPECT_EQ(p.max_speech_duration_s, std::numeric_limits<float>::max());
  EXPECT_EQ(p.speech_pad_ms, 0);
  EXPECT_FLOAT_EQ(p.samples_overlap, 0.1F);

  const std::vector<std::pair<std::uint32_t, int>> threads{{0, 1}, {1, 1}, {4, 4}, {8, 4}};
  for (const auto& [requested, used] : threads) EXPECT_EQ(vad_context_params(requested).n_threads, used);
  EXPECT_FALSE(vad_context_params(2).use_gpu);
}

TEST(Vad, SegmentsFoldIntoOneRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<std::pair<float, float>> segments;
    std::size_t samples;
    std::optional<SpeechRange> expected;
  };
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
  const auto missing = vad_load("/nonexistent/ggml-silero.bin", 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), ErrorKind::model_missing);

  const auto refused = vad_load(testing::minimal_whisper_model(), 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "Die Transkription ist fehlgeschlagen: VAD-Modell nicht ladbar: Whisper returned a null pointer.");
}

}  // namespace
}  // namespace zarvo::speech
