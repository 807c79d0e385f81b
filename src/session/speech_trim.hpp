#pragma once
// Cuts the silence around the speech that voice-activity detection found,
// keeping a margin so word edges are not clipped.

#include <cstddef>
#include <optional>

#include "speech/vad.hpp"

namespace zarvo::session {

using speech::SpeechRange;

struct TrimDecision {
  std::size_t start = 0;
  std::size_t stop = 0;
  std::size_t removed = 0;
  bool trimmed = false;  // false: the signal stays as it is
};

inline constexpr std::size_t kTrimMarginSamples = 3200;  // 0.2 s at 16 kHz
inline constexpr std::size_t kMinTrimSamples = 1600;     // below 0.1 s a copy is not worth it

TrimDecision decide_trim(std::size_t sample_count, SpeechRange speech);

}  // namespace zarvo::session
