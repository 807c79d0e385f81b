#pragma once
// Counters of the statistics stop at the largest value instead of wrapping.

#include <cstdint>
#include <limits>

namespace zarvo::stats {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  return a > kMax - b ? kMax : a + b;
}

}  // namespace zarvo::stats
