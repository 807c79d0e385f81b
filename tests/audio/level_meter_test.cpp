/*
 * Feeds sample blocks to block_level and compares the whole number from 0 to 10000 that it derives
 * from each block's loudness in decibels.
 */
#include "audio/level_meter.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace zarvo::audio {
namespace {

struct LevelCase {
  const char* name;
  std::vector<float> block;
  std::uint32_t level;
};

// An rms of 0.1 is -20 dB, two thirds of the way up from -60, so 10000 * 40 / 60 is cut to 6666.
TEST(BlockLevel, MapsRmsFromMinus60DbfsToFullScale) {
  const std::vector<LevelCase> cases = {
      {"full scale", std::vector<float>(480, 1.0f), 10000},
      {"rms 0.1", std::vector<float>(480, 0.1f), 6666},
      {"rms 0.01, negative", std::vector<float>(480, -0.01f), 3333},
      {"rms 0.001", std::vector<float>(480, 0.001f), 0},
      {"below -60 dBFS", std::vector<float>(480, 0.0001f), 0},
      {"louder than full scale", std::vector<float>(480, 4.0f), 10000},
      {"silence", std::vector<float>(480, 0.0f), 0},
      {"empty", {}, 0},
      {"not a number", {std::numeric_limits<float>::quiet_NaN(), 0.5f}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(block_level(c.block), c.level) << c.name;
}

}  // namespace
}  // namespace zarvo::audio
