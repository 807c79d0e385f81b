#pragma once
// The rate of every signal on the speech path: capture resamples to it, and
// silence detection, voice-activity detection and recognition take it as is.

#include <cstdint>

namespace zarvo {

// 16 kHz mono, the rate whisper.cpp's models are trained on.
inline constexpr std::uint32_t kSampleRate = 16000;
inline constexpr std::uint32_t kSamplesPerMs = kSampleRate / 1000;

}  // namespace zarvo
