#include "audio/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zarvo::audio {
namespace {

constexpr std::size_t kInputCapacity = 4096;
constexpr std::size_t kMaxCachedOffsets = 512;

std::int64_t saturating_int(double value) {
  if (std::isnan(value)) return 0;
  constexpr auto kMin = static_cast<double>(std::numeric_limits<std::int64_t>::min());
  constexpr auto kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  if (value <= kMin) return std::numeric_limits<std::int64_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(value);
}

}  // namespace

Resampler::Resampler(std::uint32_t device_rate)
    : ratio_(static_cast<double>(device_rate) / static_cast<double>(kTargetRate)),
      half_width_(24.0 * std::max(ratio_, 1.0)),
      cutoff_(ratio_ > 1.0 ? 0.45f / static_cast<float>(ratio_) : 0.45f),
      passthrough_(device_rate == kTargetRate) {
  input_.reserve(kInputCapacity);
}

float Resampler::tap_weight(float distance) const {
  constexpr float kPi = std::numbers::pi_v<float>;
  const float band = cutoff_ + cutoff_;
  const float x = band * distance;
  const float sinc = std::fabs(x) < 0.000001f ? 1.0f : std::sin(kPi * x) / (kPi * x);
  const float half = static_cast<float>(half_width_);
  float window = 0.0f;
  if (std::fabs(distance) <= half) {
    const float t = (distance + half) / (half + half);
    window = 0.42f - 0.5f * std::cos(2.0f * kPi * t) + 0.08f * std::cos(4.0f * kPi * t);
  }
  return sinc * band * window;
}

float Resampler::output_at(std::int64_t lo, std::int64_t hi) const {
  const auto length = static_cast<std::int64_t>(input_.size());
  float total = 0.0f;
  float sum = 0.0f;
  for (std::int64_t v = std::max<std::int64_t>(lo, 0); v <= hi && v < length; ++v) {
    const float weight = tap_weight(static_cast<float>(static_cast<double>(v) - position_));
    total += weight;
    sum += weight * input_[static_cast<std::size_t>(v)];
  }
  return std::fabs(total) > 0.000000001f ? sum / total : 0.0f;
}

// Only where every tap lies inside the input and the position is at least
// one half width in: there v - position is exact in f64, so the distances
// follow from (position - lo) alone and the cached weights are bit for bit
// those of output_at.
const Resampler::Taps* Resampler::cached_taps(std::int64_t lo, std::int64_t hi) {
  if (position_ < half_width_ || lo < 0 || hi >= static_cast<std::int64_t>(input_.size())) return nullptr;
  const double offset = position_ - static_cast<double>(lo);
  if (auto it = taps_by_offset_.find(offset); it != taps_by_offset_.end() &&
                                              it->second.weights.size() == static_cast<std::size_t>(hi - lo + 1))
    return &it->second;
  if (taps_by_offset_.size() >= kMaxCachedOffsets) return nullptr;
  Taps taps;
  for (std::int64_t j = 0; j <= hi - lo; ++j) {
    const float weight = tap_weight(static_cast<float>(static_cast<double>(j) - offset));
    taps.total += weight;
    taps.weights.push_back(weight);
  }
  return &(taps_by_offset_[offset] = std::move(taps));
}

void Resampler::push(std::span<const float> samples, std::vector<float>& out) {
  input_.insert(input_.end(), samples.begin(), samples.end());
  const auto length = static_cast<double>(input_.size());
  while (position_ <= length - half_width_) {
    const std::int64_t lo = saturating_int(std::ceil(position_ - half_width_));
    const std::int64_t hi = saturating_int(std::floor(position_ + half_width_));
    if (const Taps* taps = cached_taps(lo, hi)) {
      const float* in = input_.data() + lo;
      float sum = 0.0f;
      for (std::size_t j = 0; j < taps->weights.size(); ++j) sum += taps->weights[j] * in[j];
      out.push_back(std::fabs(taps->total) > 0.000000001f ? sum / taps->total : 0.0f);
    } else {
      out.push_back(output_at(lo, hi));
    }
    position_ += ratio_;
  }
  discard_used_input();
}

void Resampler::flush(std::vector<float>& out) {
  const auto length = static_cast<double>(input_.size());
  while (position_ < length) {
    out.push_back(output_at(saturating_int(std::ceil(position_ - half_width_)),
                            saturating_int(std::floor(position_ + half_width_))));
    position_ += ratio_;
  }
}

void Resampler::discard_used_input() {
  const double used = std::floor(position_ - half_width_);
  if (used <= 0.0) return;
  const auto count = std::min(static_cast<std::size_t>(used), input_.size());
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
  position_ -= static_cast<double>(count);
}

}  // namespace zarvo::audio
