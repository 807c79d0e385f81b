#pragma once
// The level and frame counts of a running capture. The capture's data
// callback is the only writer; level tasks and the session read it from other
// threads, so every field is an atomic of its own.

#include <atomic>
#include <cstdint>
#include <span>

namespace zarvo::audio {

struct LevelMeter {
  std::atomic<std::uint64_t> received{0};  // mono frames delivered, dropped ones included
  std::atomic<std::uint64_t> dropped{0};   // mono frames the ring had no room for
  std::atomic<std::uint32_t> level{0};     // latest block, 0 (-60 dBFS or less) to 10000 (full scale)
};

inline constexpr std::uint32_t kFullScaleLevel = 10000;

// The level of one block of mono samples on the 0..10000 scale: its RMS in
// dBFS mapped linearly from -60 (0) to 0 (10000).
std::uint32_t block_level(std::span<const float> samples);

}  // namespace zarvo::audio
