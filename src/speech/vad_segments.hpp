#pragma once
// From the speech probability of each 512-sample chunk to speech segments,
// by the rules of whisper.cpp 1.8.3's voice-activity detection: hysteresis
// between the threshold and 0.15 below it, a minimum length of speech and of
// the silence that ends it, an upper length at which a segment is split,
// close segments merged, short ones dropped, and padding.

#include <span>
#include <utility>
#include <vector>

namespace zarvo::speech {

struct SegmentRules {
  float threshold = 0.5F;
  int min_speech_ms = 250;
  int min_silence_ms = 100;
  float max_speech_s = 0.0F;
  int pad_ms = 30;
};

// Start and end of each segment in centiseconds, in order.
std::vector<std::pair<float, float>> speech_segments(std::span<const float> probabilities, const SegmentRules& rules);

}  // namespace zarvo::speech
