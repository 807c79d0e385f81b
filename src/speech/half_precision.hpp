#pragma once
// Half-precision numbers as the tensor library stores weights and rounds the
// inputs of its convolutions: IEEE 754 binary16, rounded to nearest even.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zarvo::speech {

// The value of a stored half-precision number.
inline float half_to_float(std::uint16_t half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000U) << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1FU;
  const std::uint32_t mantissa = half & 0x3FFU;
  float magnitude = 0.0F;
  if (exponent == 0) {
    magnitude = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 0x1F) {
    magnitude = mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
  } else {
    magnitude = std::bit_cast<float>(((exponent + 112U) << 23) | (mantissa << 13));
  }
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
}

// `value` rounded to the nearest half-precision number, as a float. Written
// without branches so that loops over it vectorise.
inline float round_to_half(float value) {
  const float magnitude = std::fabs(value);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  // Normal halves keep 10 of the 23 mantissa bits: add half of the dropped
  // part (less one when the kept part is even, so that ties go to even) and
  // cut; a carry moves into the exponent as it should.
  const std::uint32_t rounded = (bits + 0x0FFFU + ((bits >> 13) & 1U)) & ~0x1FFFU;
  const float normal = std::bit_cast<float>(rounded);
  // Below 2^-14 the halves are evenly spaced by 2^-24: adding 0.5, whose
  // spacing in single precision is 2^-24, rounds to that grid exactly.
  const float subnormal = (magnitude + 0.5F) - 0.5F;
  constexpr float kSmallestNormal = 0x1.0p-14F;
  // From 65520 on the nearest half is infinity.
  constexpr float kOverflow = 65520.0F;
  float result = magnitude < kSmallestNormal ? subnormal : normal;
  result = magnitude >= kOverflow ? std::numeric_limits<float>::infinity() : result;
  return std::copysign(result, value);
}

}  // namespace zarvo::speech
