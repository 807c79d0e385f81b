/*
 * Cuts incoming samples into fixed frames, judges each by loudness and counts the quiet samples
 * since the last loud frame. The state carries over between calls, so one detector serves one
 * recording.
 */
#include "session/silence_detector.hpp"
#include "base/sample_rate.hpp"

#include <algorithm>
#include <cmath>

namespace zarvo::session {

SilenceDetector::SilenceDetector(std::uint32_t silence_ms, float sensitivity)
    : limit_(static_cast<std::uint64_t>(silence_ms) * kSamplesPerMs) {
  frame_.reserve(kFrameSamples);
  const float s = std::clamp(sensitivity, 0.0f, 1.0f);
  // Grows exponentially with the sensitivity: 0 gives 0.002, 0.5 gives 0.01 and 1 gives 0.05, so a
  // higher value treats more sound as silence.
  thresholds_[0] = 0.002f * std::pow(25.0f, s);
  // Once speaking, a lower bar applies, so a voice that wavers around the first threshold does not
  // flip between loud and quiet.
  thresholds_[1] = 0.6f * thresholds_[0];
}

bool SilenceDetector::feed(std::span<const float> samples) {
  if (!frame_.empty()) {
    const auto take = std::min(kFrameSamples - frame_.size(), samples.size());
    frame_.insert(frame_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
    samples = samples.subspan(take);
    if (frame_.size() == kFrameSamples) {
      judge(frame_);
      frame_.clear();
    }
  }
  while (samples.size() >= kFrameSamples) {
    judge(samples.first(kFrameSamples));
    samples = samples.subspan(kFrameSamples);
  }
  frame_.insert(frame_.end(), samples.begin(), samples.end());
  // Quiet before the first loud frame never ends the recording, however long it lasts.
  return heard_ && silent_ >= limit_;
}

void SilenceDetector::judge(std::span<const float> frame) {
  float sum = 0.0f;
  for (float sample : frame) sum += sample * sample;
  const float rms = std::sqrt(sum / static_cast<float>(kFrameSamples));
  if (rms >= thresholds_[speaking_ ? 1 : 0]) {
    speaking_ = true;
    heard_ = true;
    silent_ = 0;
  } else {
    speaking_ = false;
    silent_ += kFrameSamples;
  }
}

}  // namespace zarvo::session
