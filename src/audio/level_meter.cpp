/*
 * Measures how loud a block is; an RMS of 0.1, for example, is -20 dBFS, which scales to 0.6667
 * and gives 6666.
 */
#include "audio/level_meter.hpp"

#include <algorithm>
#include <cmath>

namespace zarvo::audio {

std::uint32_t block_level(std::span<const float> samples) {
  if (samples.empty()) return 0;
  float sum_of_squares = 0.0f;
  for (float sample : samples) sum_of_squares += sample * sample;
  const float mean = sum_of_squares / static_cast<float>(samples.size());
  if (mean == 0.0f) return 0;
  const float decibels = 20.0f * std::log10(std::sqrt(mean));
  const float scaled = (decibels + 60.0f) / 60.0f;
  // A NaN sample carries through to here; clamp would pass it on, and converting it to an integer
  // is undefined.
  if (std::isnan(scaled)) return 0;
  return static_cast<std::uint32_t>(std::clamp(scaled, 0.0f, 1.0f) * static_cast<float>(kFullScaleLevel));
}

}  // namespace zarvo::audio
