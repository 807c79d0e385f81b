#include "speech/vad.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "base/log.hpp"
#include "base/sample_rate.hpp"
#include "speech/backend_registry.hpp"
#include "speech/library_log.hpp"
#include "speech/models/model_file_check.hpp"
#include "speech/stopwatch.hpp"

namespace zarvo::speech {
namespace {

constexpr const char* kNullPointer = "Whisper returned a null pointer.";

struct SegmentsDeleter {
  void operator()(whisper_vad_segments* segments) const { whisper_vad_free_segments(segments); }
};
using Segments = std::unique_ptr<whisper_vad_segments, SegmentsDeleter>;

}  // namespace

whisper_vad_context_params vad_context_params(std::uint32_t threads) {
  whisper_vad_context_params params = whisper_vad_default_context_params();
  params.n_threads = static_cast<int>(std::clamp<std::uint32_t>(threads, 1, 4));
  params.use_gpu = false;
  params.gpu_device = 0;
  return params;
}

whisper_vad_params vad_detection_params(float sensitivity) {
  whisper_vad_params params = whisper_vad_default_params();
  const float product = 0.6F * std::clamp(sensitivity, 0.0F, 1.0F);
  params.threshold = 0.2F + product;
  params.min_speech_duration_ms = 120;
  params.min_silence_duration_ms = 100;
  params.max_speech_duration_s = FLT_MAX;
  params.speech_pad_ms = 0;
  params.samples_overlap = 0.1F;
  return params;
}

std::uint64_t centiseconds_to_sample(float centiseconds, std::size_t samples) {
  const double position = static_cast<double>(centiseconds) / 100.0 * kSampleRate;
  if (std::isnan(position) || position <= 0.0) return 0;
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
  if (segments.empty() || earliest > latest) return std::nullopt;
  return SpeechRange{centiseconds_to_sample(earliest, samples), centiseconds_to_sample(latest, samples)};
}

Result<std::shared_ptr<VadModel>> vad_load(const std::filesystem::path& path, std::uint32_t threads) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return fail(AppError(ErrorKind::model_missing));
  if (!zarvo::text::is_valid_utf8(path.native())) {
    return fail(AppError::config_invalid("Der Pfad zum VAD-Modell enthält Zeichen, die sich nicht darstellen lassen."));
  }
  if (auto ok = require_backend(); !ok) return fail(ok.error());
  route_library_log();
  const Stopwatch stopwatch;
  whisper_vad_context* context = looks_like_vad_model_file(path)
                                     ? whisper_vad_init_from_file_with_params(path.c_str(), vad_context_params(threads))
                                     : nullptr;
  if (context == nullptr) {
    return fail(AppError(ErrorKind::transcription, std::string("VAD-Modell nicht ladbar: ") + kNullPointer));
  }
  log::info(kVadLogTarget, "Silero-VAD geladen",
            {{"ms", stopwatch.elapsed_ms()}, {"threads", vad_context_params(threads).n_threads}});
  return std::make_shared<VadModel>(context);
}

Result<std::optional<SpeechRange>> vad_detect(const VadModel& model, std::span<const float> samples,
                                              float sensitivity) {
  if (samples.empty()) return std::optional<SpeechRange>{};
  const Stopwatch stopwatch;
  Segments segments;
  int count = 0;
  {
    const std::lock_guard lock(model.mutex());
    segments.reset(whisper_vad_segments_from_samples(model.context(), vad_detection_params(sensitivity), samples.data(),
                                                     static_cast<int>(samples.size())));
    if (!segments) return fail(AppError(ErrorKind::transcription, std::string("VAD fehlgeschlagen: ") + kNullPointer));
    count = whisper_vad_segments_n_segments(segments.get());
  }
  if (count <= 0) {
    log::info(kVadLogTarget, "Kein Sprachabschnitt gefunden", {{"ms", stopwatch.elapsed_ms()}});
    return std::optional<SpeechRange>{};
  }
  std::vector<std::pair<float, float>> times;
  times.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    times.emplace_back(whisper_vad_segments_get_segment_t0(segments.get(), i),
                       whisper_vad_segments_get_segment_t1(segments.get(), i));
  }
  const auto range = speech_range_of(times, samples.size());
  if (!range) return range;
  log::debug(kVadLogTarget, "Sprachbereich bestimmt",
             {{"abschnitte", count},
              {"von_ms", range->start / kSamplesPerMs},
              {"bis_ms", range->end / kSamplesPerMs},
              {"ms", stopwatch.elapsed_ms()}});
  return range;
}

Result<std::optional<SpeechRange>> VadModel::detect(std::span<const float> samples, float sensitivity) {
  return vad_detect(*this, samples, sensitivity);
}

}  // namespace zarvo::speech
