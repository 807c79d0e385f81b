/*
 * Widens the detected speech by the margin, limits it to the recording and decides whether cutting
 * pays off.
 */
#include "session/speech_trim.hpp"

#include <algorithm>
#include <limits>

namespace zarvo::session {

TrimDecision decide_trim(std::size_t sample_count, SpeechRange speech) {
  TrimDecision d;
  d.start = speech.start < kTrimMarginSamples ? 0 : speech.start - kTrimMarginSamples;
  // Saturates instead of wrapping around, so a huge end still means the end of the recording.
  const std::size_t widened_end = speech.end > std::numeric_limits<std::size_t>::max() - kTrimMarginSamples
                                      ? std::numeric_limits<std::size_t>::max()
                                      : speech.end + kTrimMarginSamples;
  d.stop = std::min(widened_end, sample_count);
  if (d.start >= d.stop) return TrimDecision{0, sample_count, 0, false};
  // With 48000 samples and speech from 8000 to 40000, 4800 to 43200 is kept and 9600 are removed,
  // enough to trim.
  d.removed = sample_count - (d.stop - d.start);
  d.trimmed = d.removed >= kMinTrimSamples;
  if (!d.trimmed) return TrimDecision{0, sample_count, 0, false};
  return d;
}

}  // namespace zarvo::session
