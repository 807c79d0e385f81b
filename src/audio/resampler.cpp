/*
 * Converts a stream of samples by sliding a window of weights over buffered input. push appends
 * input, computes outputs while enough samples lie to the right, then drops what no later output
 * needs; flush finishes the rest against the end of the input. position_ is the next output's
 * place, counted in input samples from the front of input_, so both must shift together. Inner
 * outputs use cached weights and the fast dot product, those at the edges go through output_at.
 */
#include "audio/resampler.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <numeric>

namespace zarvo::audio {
namespace {

constexpr std::size_t kInputCapacity = 4096;
// Exotic device rates may have more phases than this; their phases then
// share slots and some weights are worked out again.
constexpr std::size_t kMaxPhaseSlots = 4096;

// Converts to an integer without the undefined behaviour of an out-of-range cast; NaN becomes 0.
// The maximum rounds up to 2^63 as a double, which no longer fits, so the comparison has to
// include equality.
std::int64_t saturating_int(double value) {
  if (std::isnan(value)) return 0;
  constexpr auto kMin = static_cast<double>(std::numeric_limits<std::int64_t>::min());
  constexpr auto kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  if (value <= kMin) return std::numeric_limits<std::int64_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(value);
}

// Eight running sums instead of one let the processor overlap the
// additions, and on processors with AVX2 and FMA the eight go in one register
// with fused multiply-adds; the result differs from a strictly sequential sum
// only in the last bits. The variant for the running processor is chosen at
// the first call rather than by an ifunc when the program loads: a resolver
// runs before the sanitizers' runtimes are set up and crashes their builds.
using Lanes = float __attribute__((vector_size(32)));

// Forced inline so that the same body is compiled once for each caller's instruction set. With 145
// taps, 18 rounds of eight cover 144 and the last loop adds the remaining one.
[[gnu::always_inline]] inline float dot_lanes(const float* weights, const float* samples, std::size_t count) {
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(float);
  Lanes lanes{};
  std::size_t j = 0;
  for (; j + kLanes <= count; j += kLanes) {
    Lanes w;
    Lanes x;
    // Copied with memcpy because neither pointer need be aligned to 32 bytes.
    std::memcpy(&w, weights + j, sizeof w);
    std::memcpy(&x, samples + j, sizeof x);
    lanes += w * x;
  }
  float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
  for (; j < count; ++j) sum += weights[j] * samples[j];
  return sum;
}

__attribute__((target("arch=x86-64-v3"))) float dot_v3(const float* weights, const float* samples, std::size_t count) {
  return dot_lanes(weights, samples, count);
}

float dot_default(const float* weights, const float* samples, std::size_t count) {
  return dot_lanes(weights, samples, count);
}

float dot(const float* weights, const float* samples, std::size_t count) {
  // The initialiser of a local static runs once, even when several threads make the first call
  // together.
  static const auto chosen = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3") ? &dot_v3 : &dot_default;
  }();
  return chosen(weights, samples, count);
}

}  // namespace

// The filter is widened and its cutoff lowered by the ratio when the device rate is higher. 48 kHz
// gives ratio 3, half width 72 and cutoff 0.15 of the device rate, that is 7200 Hz, below the 8000
// Hz limit of 16 kHz output.
Resampler::Resampler(std::uint32_t device_rate)
    : ratio_(static_cast<double>(device_rate) / static_cast<double>(kSampleRate)),
      half_width_(24.0 * std::max(ratio_, 1.0)), cutoff_(ratio_ > 1.0 ? 0.45f / static_cast<float>(ratio_) : 0.45f),
      passthrough_(device_rate == kSampleRate) {
  input_.reserve(kInputCapacity);
  if (!passthrough_) {
    const std::uint32_t phases = kSampleRate / std::gcd(device_rate, kSampleRate);
    // A rate of 44101 Hz shares no factor with 16000 and would need 16000 slots, so it gets 4096.
    // In passthrough there are no slots, and taps_for takes a remainder by their number, so push
    // is only for the other rates.
    taps_cache_.resize(std::min<std::size_t>(phases, kMaxPhaseSlots));
  }
}

// The weight of a sample at this distance, in input samples, from the output's place. At distance
// 0 both sinc and window are 1, so the weight is the band itself, 0.3 for 48 kHz; at the half
// width the window falls to about 0.
float Resampler::tap_weight(float distance) const {
  constexpr float kPi = std::numbers::pi_v<float>;
  const float band = cutoff_ + cutoff_;
  const float x = band * distance;
  // At the centre the quotient would be 0 / 0, so its limit 1 is used.
  const float sinc = std::fabs(x) < 0.000001f ? 1.0f : std::sin(kPi * x) / (kPi * x);
  const float half = static_cast<float>(half_width_);
  float window = 0.0f;
  if (std::fabs(distance) <= half) {
    const float t = (distance + half) / (half + half);
    window = 0.42f - 0.5f * std::cos(2.0f * kPi * t) + 0.08f * std::cos(4.0f * kPi * t);
  }
  return sinc * band * window;
}

// Works out the weights afresh and skips taps outside the input. Dividing by the sum of the
// weights actually used keeps the level right at the edges.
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

const Resampler::Taps& Resampler::taps_for(double offset, std::size_t count) {
  const std::uint32_t key = std::bit_cast<std::uint32_t>(static_cast<float>(offset));
  Taps& slot = taps_cache_[produced_ % taps_cache_.size()];
  // An unused slot has no weights, so the count keeps it from matching. The returned reference
  // holds until a later call refills the slot.
  if (slot.offset_bits == key && slot.weights.size() == count) return slot;
  slot.offset_bits = key;
  slot.weights.resize(count);
  slot.total = 0.0f;
  for (std::size_t j = 0; j < count; ++j) {
    slot.weights[j] = tap_weight(static_cast<float>(static_cast<double>(j) - offset));
    slot.total += slot.weights[j];
  }
  return slot;
}

void Resampler::push(std::span<const float> samples, std::vector<float>& out) {
  input_.insert(input_.end(), samples.begin(), samples.end());
  const auto length = static_cast<double>(input_.size());
  // At 48 kHz, 480 samples yield outputs at 0, 3, up to 408, which makes 137; the position is then
  // 411.
  while (position_ <= length - half_width_) {
    const std::int64_t lo = saturating_int(std::ceil(position_ - half_width_));
    const std::int64_t hi = saturating_int(std::floor(position_ + half_width_));
    // When the right edge falls exactly on the input's length, hi is one past the last sample. dot
    // has no bounds check, so output_at takes that case and leaves the tap out.
    if (lo >= 0 && hi < static_cast<std::int64_t>(input_.size())) {
      const Taps& taps = taps_for(position_ - static_cast<double>(lo), static_cast<std::size_t>(hi - lo + 1));
      const float sum = dot(taps.weights.data(), input_.data() + lo, taps.weights.size());
      out.push_back(std::fabs(taps.total) > 0.000000001f ? sum / taps.total : 0.0f);
    } else {
      out.push_back(output_at(lo, hi));  // taps missing before the first sample
    }
    position_ += ratio_;
    // Also counts outputs made by output_at, so that each phase keeps to its own slot.
    ++produced_;
  }
  discard_used_input();
}

// Continues where push stopped: after the 480 samples at 48 kHz it adds 23 outputs, 160 in all.
void Resampler::flush(std::vector<float>& out) {
  const auto length = static_cast<double>(input_.size());
  while (position_ < length) {
    out.push_back(output_at(saturating_int(std::ceil(position_ - half_width_)),
                            saturating_int(std::floor(position_ + half_width_))));
    position_ += ratio_;
  }
}

void Resampler::discard_used_input() {
  // Samples left of the next output's first tap are finished with. In the example floor(411 - 72)
  // drops 339, leaving 141 samples and position 72. Removing a whole number keeps the fraction,
  // and with it the cached offsets, as they were.
  const double used = std::floor(position_ - half_width_);
  if (used <= 0.0) return;
  const auto count = std::min(static_cast<std::size_t>(used), input_.size());
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
  position_ -= static_cast<double>(count);
}

}  // namespace zarvo::audio
