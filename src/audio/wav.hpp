#pragma once
// Reading the 16-bit PCM WAV clips built into the program.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace zarvo::audio {

struct DecodedClip {
  std::uint32_t sample_rate = 0;
  std::vector<float> samples;  // mono, -1..1
};

// Mixes every frame to mono; the error is a German text for the log.
Result<DecodedClip> decode_wav(std::span<const std::uint8_t> bytes);

}  // namespace zarvo::audio
