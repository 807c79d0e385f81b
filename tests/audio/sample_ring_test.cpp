/*
 * Sends numbered samples through a ring of fixed capacity, from its producer half to its consumer
 * half on one thread, and checks that they come out as the same unbroken sequence.
 */
#include "audio/sample_ring.hpp"

#include <numeric>

#include <gtest/gtest.h>

namespace zarvo::audio {
namespace {

// Consecutive whole numbers make a lost, doubled or swapped sample show up in a comparison.
std::vector<float> ramp(std::size_t count, float first) {
  std::vector<float> values(count);
  std::iota(values.begin(), values.end(), first);
  return values;
}

TEST(SampleRing, EverySlotCanBeFilledAndABlockIsWrittenWholeOrNotAtAll) {
  auto [producer, consumer] = SampleRing::create(10);
  EXPECT_TRUE(producer.push_block(ramp(6, 0)));
  EXPECT_FALSE(producer.push_block(ramp(5, 100)));  // 4 free: nothing of it goes in
  EXPECT_TRUE(producer.push_block(ramp(4, 6)));     // exactly full
  EXPECT_FALSE(producer.push_block(ramp(1, 100)));

  std::vector<float> out(16);
  ASSERT_EQ(consumer.pop(out), 10u);
  out.resize(10);
  EXPECT_EQ(out, ramp(10, 0));
  EXPECT_EQ(consumer.pop(out), 0u);
}

TEST(SampleRing, KeepsOrderAcrossManyWrapsWithPartialReads) {
  auto [producer, consumer] = SampleRing::create(7);
  std::vector<float> received;
  float next = 0;
  for (int round = 0; round < 50; ++round) {
    const std::size_t block = 1 + round % 5;
    // A refused block leaves next unchanged, so its numbers are offered again. On average 3
    // samples go in and 2 come out per round, which makes the ring fill up.
    if (producer.push_block(ramp(block, next))) next += static_cast<float>(block);
    std::vector<float> out(1 + round % 3);
    out.resize(consumer.pop(out));
    received.insert(received.end(), out.begin(), out.end());
  }
  // Seven is the whole capacity, so one pop can empty the ring.
  std::vector<float> rest(7);
  rest.resize(consumer.pop(rest));
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, ramp(static_cast<std::size_t>(next), 0));
}

}  // namespace
}  // namespace zarvo::audio
