#pragma once
// Windowed-sinc (Blackman) conversion of mono device-rate samples to 16 kHz.
// Each output is normalised by the sum of its tap weights, so the gain at
// zero frequency is exactly 1, also where taps run off the ends.

#include <cstdint>
#include <span>
#include <vector>

#include "base/sample_rate.hpp"

namespace zarvo::audio {

class Resampler {
 public:
  explicit Resampler(std::uint32_t device_rate);

  bool passthrough() const { return passthrough_; }
  double ratio() const { return ratio_; }
  double half_width() const { return half_width_; }
  float cutoff() const { return cutoff_; }

  // Takes device-rate samples and appends every output whose taps are all in.
  void push(std::span<const float> samples, std::vector<float>& out);
  // Converts what push held back for lack of right-hand context.
  void flush(std::vector<float>& out);

 private:
  struct Taps {
    std::uint32_t offset_bits = 0;  // the offset narrowed to f32, as the key
    std::vector<float> weights;
    float total = 0.0f;
  };

  float output_at(std::int64_t lo, std::int64_t hi) const;
  float tap_weight(float distance) const;
  const Taps& taps_for(double offset, std::size_t count);
  void discard_used_input();

  std::vector<float> input_;
  double ratio_;
  double half_width_;
  double position_ = 0.0;
  float cutoff_;
  bool passthrough_;
  // Tap weights depend only on where the output falls between two input
  // samples (its offset from the first tap). Output n lies at n × ratio, and
  // the ratio of two whole rates repeats its offsets every 16000 / gcd(rates)
  // outputs (48 kHz: 1, 44.1 kHz: 160), so the weights are worked out once
  // per such phase instead of three sines and cosines per tap. A slot holds
  // its offset too: one that drifted in the last bit is worked out anew.
  std::uint64_t produced_ = 0;
  std::vector<Taps> taps_cache_;
};

}  // namespace zarvo::audio
