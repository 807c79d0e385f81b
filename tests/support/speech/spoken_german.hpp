#pragma once
// A sentence spoken by espeak-ng, as a WAV file the way a user's microphone
// would deliver it after the capture's conversion: 16 kHz mono, with silence
// before and after the speech.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/resampler.hpp"
#include "audio/wav.hpp"

namespace zarvo::testing {

inline constexpr std::size_t kLeadSilenceSamples = 16000;
inline constexpr std::size_t kTailSilenceSamples = 24000;

// Empty, with a failed test, when espeak-ng is missing or gives no WAV.
inline std::vector<float> spoken_german(const char* sentence) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "espeak-ng not found: install it with scripts/setup (scripts/packages/speech.txt)";
    return {};
  }
  const std::string command = std::string("espeak-ng -v de --stdout \"") + sentence + "\" 2>/dev/null";
  std::vector<std::uint8_t> wav;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      wav.insert(wav.end(), buffer, buffer + n);
    ::pclose(pipe);
  }
  const auto clip = audio::decode_wav(wav);
  if (!clip) {
    ADD_FAILURE() << "espeak-ng gave no usable WAV: " << clip.error().detail();
    return {};
  }
  std::vector<float> samples(kLeadSilenceSamples, 0.0F);
  audio::Resampler resampler(clip->sample_rate);
  resampler.push(clip->samples, samples);
  resampler.flush(samples);
  samples.resize(samples.size() + kTailSilenceSamples, 0.0F);
  return samples;
}

}  // namespace zarvo::testing
