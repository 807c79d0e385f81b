/*
 * Derives the durations of a dictation from the instants recorded along its way. A step that did
 * not happen leaves its instant empty, and the figures that depend on it stay empty too.
 */
#include "session/timings.hpp"

namespace zarvo::session {
namespace {

double to_ms(std::chrono::nanoseconds span) { return static_cast<double>(span.count()) / 1e6; }

// Present only when both ends are and the span does not run backwards.
std::optional<double> span_ms(const std::optional<Instant>& from, const std::optional<Instant>& to) {
  if (!from || !to || *to < *from) return std::nullopt;
  return to_ms(*to - *from);
}

// Returns a reference to one of its arguments, which must outlive the result; with none present
// that is the empty `c`.
const std::optional<Instant>& first_present(const std::optional<Instant>& a, const std::optional<Instant>& b,
                                            const std::optional<Instant>& c) {
  return a ? a : (b ? b : c);
}

}  // namespace

DictationMetrics compute_metrics(const SessionTimings& t) {
  DictationMetrics m;
  m.hotkey_to_recording_ms = span_ms(t.hotkey_at, t.recording_started_at);
  m.recording_ms = span_ms(t.recording_started_at, t.recording_stopped_at);
  m.transcription_ms = span_ms(t.recording_stopped_at, t.transcribed_at);
  m.post_processing_ms = span_ms(t.transcribed_at, t.post_processed_at);
  // Without post-processing, the insertion is measured from the end of the transcription.
  m.injection_ms = span_ms(t.post_processed_at ? t.post_processed_at : t.transcribed_at, t.injected_at);
  if (const auto& end = first_present(t.injected_at, t.post_processed_at, t.transcribed_at); end && t.hotkey_at) {
    // Unlike the single spans, a total that would run backwards becomes 0 rather than empty.
    m.total_ms = *end < *t.hotkey_at ? 0.0 : to_ms(*end - *t.hotkey_at);
  }
  if (t.audio_duration) m.audio_ms = to_ms(*t.audio_duration);
  // Also keeps the division away from zero; 10000 ms of audio transcribed in 500 ms gives a factor
  // of 20.
  if (m.audio_ms && m.transcription_ms && *m.transcription_ms > 0.0) {
    m.realtime_factor = *m.audio_ms / *m.transcription_ms;
  }
  return m;
}

}  // namespace zarvo::session
