#pragma once
// Monotonic time stamps of one dictation, from the key press to the insertion.

#include <chrono>
#include <optional>

namespace zarvo::session {

using Instant = std::chrono::steady_clock::time_point;

struct SessionTimings {
  std::optional<Instant> hotkey_at;
  std::optional<Instant> recording_started_at;
  std::optional<Instant> recording_stopped_at;
  std::optional<Instant> transcribed_at;
  std::optional<Instant> post_processed_at;
  std::optional<Instant> injected_at;
  std::optional<std::chrono::nanoseconds> audio_duration;
};

// Millisecond timings of one dictation; realtime_factor is a ratio.
struct DictationMetrics {
  std::optional<double> hotkey_to_recording_ms;
  std::optional<double> recording_ms;
  std::optional<double> transcription_ms;
  std::optional<double> post_processing_ms;
  std::optional<double> injection_ms;
  std::optional<double> total_ms;
  std::optional<double> audio_ms;
  std::optional<double> realtime_factor;

  bool operator==(const DictationMetrics&) const = default;
};

// Requires hotkey_at; callers without it have no metrics.
DictationMetrics compute_metrics(const SessionTimings& timings);

}  // namespace zarvo::session
