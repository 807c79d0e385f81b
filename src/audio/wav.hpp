#pragma once
// Reading the 16-bit PCM WAV clips built into the program.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace zarvo::audio {

struct DecodedClip {
  std::uint32_t sample_rate = 0;
  std::vector<float> samples;  // mono, -1..1
};

// Mixes every frame to mono; the error is a German text for the log.
std::expected<DecodedClip, std::string> decode_wav(std::span<const std::uint8_t> bytes);

}  // namespace zarvo::audio
