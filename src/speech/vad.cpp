/*
 * Runs the Silero network over a recording and reduces the result to one sample range. Samples are
 * regrouped into chunks of fixed size, each chunk adds one probability, and finish turns the
 * probabilities into segments and folds these together. A detection takes its pieces in recording
 * order and is finished once after the last; vad_detect takes the same path with a single piece.
 */
#include "speech/vad.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/sample_rate.hpp"
#include "base/text.hpp"
#include "speech/silero_file.hpp"

namespace zarvo::speech {
namespace {

constexpr const char* kNullPointer = "Whisper returned a null pointer.";

// Holds back at most one incomplete chunk between calls, so the probabilities do not depend on how
// the recording was cut into pieces.
class SileroDetection final : public SpeechDetection {
 public:
  SileroDetection(const SileroWeights& weights, SegmentRules rules) : weights_(weights), rules_(rules) {}

  void feed(std::span<const float> samples) override {
    samples_ += samples.size();
    if (pending_ > 0) {
      // With 500 samples pending, a piece of 100 gives 12 to complete the chunk; the other 88
      // become the new pending samples.
      const auto taken = std::min(samples.size(), kSileroChunk - pending_);
      std::copy_n(samples.begin(), taken, partial_.begin() + static_cast<std::ptrdiff_t>(pending_));
      pending_ += taken;
      samples = samples.subspan(taken);
      // Without this return the code below would set pending_ to 0 and lose the samples gathered
      // so far.
      if (pending_ < kSileroChunk) return;
      step(partial_);
      pending_ = 0;
    }
    for (; samples.size() >= kSileroChunk; samples = samples.subspan(kSileroChunk)) {
      step(samples.first<kSileroChunk>());
    }
    // Fewer than kSileroChunk samples are left here, so they fit.
    std::copy(samples.begin(), samples.end(), partial_.begin());
    pending_ = samples.size();
  }

  std::optional<SpeechRange> finish(const Stopwatch& since) override {
    if (samples_ == 0) return std::nullopt;
    if (pending_ > 0) {
      // Behind pending_ the buffer may still hold samples of an earlier chunk, which must not
      // reach the network.
      std::fill(partial_.begin() + static_cast<std::ptrdiff_t>(pending_), partial_.end(), 0.0F);
      step(partial_);
      pending_ = 0;
    }
    const auto segments = speech_segments(probabilities_, rules_);
    if (segments.empty()) {
      log::info(kVadLogTarget, "Kein Sprachabschnitt gefunden", {{"ms", since.elapsed_ms()}});
      return std::nullopt;
    }
    // The segments count the padded chunk in full, so the true sample count limits the range: 5000
    // samples make 10 chunks or 5120 samples, and an end at 5120 becomes 5000.
    const auto range = speech_range_of(segments, samples_);
    if (!range) return range;
    log::debug(kVadLogTarget, "Sprachbereich bestimmt",
               {{"abschnitte", static_cast<int>(segments.size())},
                {"von_ms", range->start / kSamplesPerMs},
                {"bis_ms", range->end / kSamplesPerMs},
                {"ms", since.elapsed_ms()}});
    return range;
  }

 private:
  // The network state carries over, so every chunk must pass here exactly once and in order.
  void step(std::span<const float, kSileroChunk> chunk) {
    probabilities_.push_back(silero_probability(weights_, state_, chunk));
  }

  // Only a reference: the VadModel must outlive its detections.
  const SileroWeights& weights_;
  const SegmentRules rules_;
  SileroState state_;
  std::vector<float> probabilities_;
  std::array<float, kSileroChunk> partial_{};
  std::size_t pending_ = 0;
  std::size_t samples_ = 0;
};

}  // namespace

std::unique_ptr<SpeechDetection> VadModel::start_detection(float sensitivity) const {
  return std::make_unique<SileroDetection>(weights_, vad_segment_rules(sensitivity));
}

SegmentRules vad_segment_rules(float sensitivity) {
  // A higher sensitivity demands a higher probability: 0 gives a threshold of 0.2, 0.5 gives 0.5
  // and 1 gives 0.8. The FLT_MAX below turns off splitting by length.
  const float product = 0.6F * std::clamp(sensitivity, 0.0F, 1.0F);
  return {
      .threshold = 0.2F + product, .min_speech_ms = 120, .min_silence_ms = 100, .max_speech_s = FLT_MAX, .pad_ms = 0};
}

std::uint64_t centiseconds_to_sample(float centiseconds, std::size_t samples) {
  const double position = static_cast<double>(centiseconds) / 100.0 * kSampleRate;
  if (std::isnan(position) || position <= 0.0) return 0;
  // As a double this rounds up to 2^64, so the test below must be >=; converting a value that
  // large to an integer is undefined.
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  const std::uint64_t whole =
      position >= kMax ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(position);
  return std::min<std::uint64_t>(whole, samples);
}

std::optional<SpeechRange> speech_range_of(std::span<const std::pair<float, float>> segments, std::size_t samples) {
  // NaN never replaces a number: comparisons with it are false.
  float earliest = FLT_MAX;
  float latest = -FLT_MAX;
  for (const auto& [t0, t1] : segments) {
    if (t0 < earliest) earliest = t0;
    if (t1 > latest) latest = t1;
  }
  // With no usable number in the segments both values keep their starting points, which also
  // leaves earliest above latest.
  if (segments.empty() || earliest > latest) return std::nullopt;
  return SpeechRange{centiseconds_to_sample(earliest, samples), centiseconds_to_sample(latest, samples)};
}

Result<std::shared_ptr<VadModel>> vad_load(const std::filesystem::path& path) {
  std::error_code error;
  // With the error code this does not throw; a path that cannot be examined is reported as missing
  // too.
  if (!std::filesystem::is_regular_file(path, error)) return fail(AppError(ErrorKind::model_missing));
  if (!zarvo::text::is_valid_utf8(path.native())) {
    return fail(AppError::config_invalid("Der Pfad zum VAD-Modell enthält Zeichen, die sich nicht darstellen lassen."));
  }
  const Stopwatch stopwatch;
  auto weights = read_silero_file(path);
  if (!weights)
    return fail(AppError(ErrorKind::transcription, std::string("VAD-Modell nicht ladbar: ") + kNullPointer));
  log::info(kVadLogTarget, "Silero-VAD geladen", {{"ms", stopwatch.elapsed_ms()}, {"threads", kVadThreads}});
  return std::make_shared<VadModel>(std::move(*weights));
}

std::optional<SpeechRange> vad_detect(const VoiceActivityModel& model, std::span<const float> samples,
                                      float sensitivity) {
  // Started before the detection is created, so the logged time covers the whole run.
  const Stopwatch stopwatch;
  const auto detection = model.start_detection(sensitivity);
  detection->feed(samples);
  return detection->finish(stopwatch);
}

}  // namespace zarvo::speech
