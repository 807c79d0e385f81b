/*
 * Runs one recording through whisper.cpp and turns the outcome into cleaned text or an error. A
 * run measures the loudness first, then checks the option strings, builds the parameters and takes
 * the handle's state lock, which it keeps while the segments are read, filtered and joined.
 * Cancellation reaches the library through an abort callback and is checked again after the call.
 */
#include "speech/recognition.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/text.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/log.hpp"
#include "base/sample_rate.hpp"
#include "speech/stopwatch.hpp"
#include "speech/whisper_api.hpp"

namespace zarvo::speech {
namespace {

constexpr float kNoSpeechLimit = 0.9F;

// Counts decoder steps of every run in the process; a run reads it before
// and after its library call.
std::atomic<std::uint64_t> decoder_steps{0};

// The library hands back the pointer set as abort_callback_user_data, so `token` must be the
// CancelToken of the current run.
bool abort_when_cancelled(void* token) { return static_cast<const CancelToken*>(token)->is_cancelled(); }

// Installed as the logits filter but leaves the logits untouched, so it counts without influencing
// which token is chosen.
void count_decoder_step(whisper_context*, whisper_state*, const whisper_token_data*, int, float*, void*) {
  decoder_steps.fetch_add(1, std::memory_order_relaxed);
}

bool has_visible_text(const std::optional<std::string>& text) { return text && !zarvo::text::trim(*text).empty(); }

// The library receives these texts as C strings, which would end at the first NUL and silently
// lose the rest; the run fails instead and names the index.
Result<void> require_no_nul(const std::optional<std::string>& text) {
  if (text) {
    if (const auto nul = text->find('\0'); nul != std::string::npos) {
      return fail(AppError(ErrorKind::transcription,
                           "Der Erkennungs-Thread brach ab: A null byte was detected in a "
                           "user-provided string. Index: " +
                               std::to_string(nul)));
    }
  }
  return {};
}

// whisper_lang_str gives null for an id it does not know; the requested language then stands in,
// which is absent under automatic detection.
std::optional<std::string> detected_language(whisper_state* state, const RecognitionOptions& options) {
  if (const char* word = whisper_lang_str(whisper_full_lang_id_from_state(state))) return std::string(word);
  return options.language;
}

struct RunTotals {
  std::vector<TranscriptSegment> segments;
  std::uint64_t tokens = 0;
};

// Copies each segment's text out of the library's state, so the totals stay valid when a later run
// overwrites it. Call it with the state mutex held. One null text fails the whole read rather than
// returning a transcript with a gap.
Result<RunTotals> read_segments(whisper_state* state) {
  RunTotals totals;
  const int count = whisper_full_n_segments_from_state(state);
  for (int i = 0; i < count; ++i) {
    totals.tokens += static_cast<std::uint64_t>(std::max(0, whisper_full_n_tokens_from_state(state, i)));
    const char* segment_text = whisper_full_get_segment_text_from_state(state, i);
    if (segment_text == nullptr) return fail(AppError(ErrorKind::transcription, "Whisper returned a null pointer."));
    totals.segments.push_back(
        {text::valid_utf8(segment_text), whisper_full_get_segment_no_speech_prob_from_state(state, i)});
  }
  return totals;
}

}  // namespace

float rms_level(std::span<const float> samples) {
  if (samples.empty()) return 0.0F;
  // Eight running sums instead of one: the additions no longer wait on each
  // other and fill vector lanes, which takes the check of 30 s of audio
  // before every recognition from about 0.3 ms to 0.05 ms.
  constexpr std::size_t kLanes = 8;
  std::array<float, kLanes> lanes{};
  // The part that fills complete groups of eight: 19 samples give 16 here, and the loop after it
  // adds the last 3 on their own.
  const std::size_t whole = samples.size() - samples.size() % kLanes;
  for (std::size_t at = 0; at < whole; at += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] += samples[at + lane] * samples[at + lane];
  }
  float sum = 0.0F;
  for (std::size_t at = whole; at < samples.size(); ++at) sum += samples[at] * samples[at];
  for (const float lane : lanes) sum += lane;
  return std::sqrt(sum / static_cast<float>(samples.size()));
}

int audio_context(std::size_t samples, bool gpu) {
  if (gpu) return 1500;
  // One position covers 320 samples, and the second term adds the extra half. 10 s at 16 kHz are
  // 160000 samples: 500 + 250 = 750, plus 32 gives 782. The bounds keep the result between 320 and
  // 1500, so 1 s (75 positions) gets 320 and 30 s (2250) gets 1500.
  const std::size_t positions = samples / 320 + samples / 640;
  return static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(positions, 288), 1468)) + 32;
}

// A request of 0 becomes 1 thread. Clamping before the cast also keeps huge unsigned values from
// turning negative.
int library_threads(std::uint32_t requested) { return static_cast<int>(std::clamp<std::uint32_t>(requested, 1, 128)); }

std::string library_failure_text(int return_code) {
  switch (return_code) {
    case -1: return "Failed to calculate the spectrogram for some reason.";
    case 7: return "Failed to run the encoder.";
    case 8: return "Failed to run the decoder.";
    default:
      return "Generic whisper error. Varies depending on the function. Error code: " + std::to_string(return_code);
  }
}

KeptSegments drop_no_speech(std::vector<TranscriptSegment> segments) {
  KeptSegments result;
  for (auto& segment : segments) {
    // A NaN probability says nothing about the maximum, so it is left out of it.
    if (!std::isnan(segment.no_speech))
      result.highest_no_speech = std::max(result.highest_no_speech, segment.no_speech);
    // The limit itself is kept: 0.9 stays and 0.95 goes. A comparison with NaN is false, so a
    // segment without a usable probability is dropped and counted as well.
    if (segment.no_speech <= kNoSpeechLimit) {
      result.kept.push_back(std::move(segment));
    } else {
      ++result.dropped;
    }
  }
  return result;
}

// The result borrows from its arguments: the prompt and language pointers lead into `options` and
// the abort callback reads `cancel`. Both must stay alive and unchanged until the library call
// returns.
whisper_full_params recognition_parameters(const WhisperHandle& handle, std::size_t samples,
                                           const RecognitionOptions& options, const CancelToken& cancel) {
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.n_threads = library_threads(options.threads);
  params.translate = options.translate;
  // The state is reused from run to run; without this, text from an earlier recording could serve
  // as the prompt for this one.
  params.no_context = true;
  params.no_timestamps = options.no_timestamps;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.audio_ctx = audio_context(samples, handle.gpu());
  // A prompt of blanks only is treated like none.
  params.initial_prompt = has_visible_text(options.initial_prompt) ? options.initial_prompt->c_str() : nullptr;
  params.language = options.language ? options.language->c_str() : "auto";
  params.suppress_nst = true;
  params.abort_callback = abort_when_cancelled;
  // The library wants a plain void pointer; the callback casts it back to const, so the token is
  // never modified through it.
  params.abort_callback_user_data = const_cast<CancelToken*>(&cancel);
  params.logits_filter_callback = count_decoder_step;
  params.logits_filter_callback_user_data = nullptr;
  return params;
}

Result<Transcription> recognize_blocking(const WhisperHandle& handle, std::span<const float> samples,
                                         const RecognitionOptions& options, const CancelToken& cancel,
                                         bool quiet_skip) {
  const float rms = rms_level(samples);
  // Strictly below the level counts as quiet. An empty recording has level 0, so with quiet_skip
  // it ends here as an empty success, and without it as an error further down.
  if (quiet_skip && rms < kQuietLevel) {
    log::info(kWhisperLogTarget, "Nichts gesprochen, keine Erkennung", {{"rms", rms}, {"schwelle", kQuietLevel}});
    return Transcription{};
  }
  TRY(require_no_nul(options.language));
  TRY(require_no_nul(options.initial_prompt));
  const whisper_full_params params = recognition_parameters(handle, samples.size(), options, cancel);

  // The run writes its results into the handle's state and the segments are read from there, so
  // the lock must span both; otherwise another run could replace them in between. The stopwatch
  // starts after it, which keeps waiting time out of the logged duration.
  const std::lock_guard lock(handle.state_mutex());
  const Stopwatch stopwatch;
  const std::uint64_t steps_before = decoder_steps.load();
  const int return_code = samples.empty() ? 0
                                          : whisper_full_with_state(handle.context(), handle.state(), params,
                                                                    samples.data(), static_cast<int>(samples.size()));
  if (samples.empty() || return_code != 0) {
    // An aborted run also comes back with an error code, so cancellation is checked first;
    // otherwise it would be reported as an encoder or decoder failure.
    if (cancel.is_cancelled()) return fail(AppError::cancelled());
    return fail(AppError(ErrorKind::transcription,
                         samples.empty() ? "Input sample buffer was empty." : library_failure_text(return_code)));
  }
  const std::uint64_t steps = decoder_steps.load() - steps_before;
  // A cancellation that arrives too late to stop the library still discards the finished result.
  if (cancel.is_cancelled()) return fail(AppError::cancelled());

  auto totals = read_segments(handle.state());
  TRY(totals);
  auto language = detected_language(handle.state(), options);
  // Taken before the move below empties the list, so the log shows the count before filtering.
  const std::size_t segment_count = totals->segments.size();
  auto filtered = drop_no_speech(std::move(totals->segments));
  if (filtered.dropped > 0) {
    log::info(kWhisperLogTarget, "Abschnitte ohne Sprache verworfen", {{"verworfen", filtered.dropped}});
  }
  std::string text = clean_transcript(filtered.kept);

  // Token and segment counts include dropped segments, while the character count is that of the
  // final text. The re-decoding flag compares steps with tokens: for 20 tokens it turns true from
  // 42 steps on.
  log::info(kWhisperLogTarget, "Erkennung abgeschlossen",
            {{"ms", stopwatch.elapsed_ms()},
             {"audio_ms", samples.size() / kSamplesPerMs},
             {"audio_ctx", params.audio_ctx},
             {"threads", options.threads},
             {"no_timestamps", options.no_timestamps},
             {"rms", rms},
             {"no_speech", filtered.highest_no_speech},
             {"segments", segment_count},
             {"tokens", totals->tokens},
             {"decoder_schritte", steps},
             {"erneut_dekodiert", steps >= 2 * totals->tokens + 2},
             {"chars", zarvo::text::char_count(text)},
             {"language", language.value_or("?")}});
  return Transcription{std::move(text), std::move(language)};
}

}  // namespace zarvo::speech
