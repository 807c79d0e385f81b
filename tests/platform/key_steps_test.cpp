#include "platform/key_steps.hpp"

#include <gtest/gtest.h>

namespace zarvo::platform {
namespace {

// Keys and characters alternate in one batch (a paste key after typed text),
// a pair of surrogates is split across two batches, and a lone low
// surrogate must not be typed as a broken character.
TEST(KeySteps, RunsOfKeysAndCharactersWithSurrogatesJoinedAcrossBatches) {
  std::optional<char16_t> pending;
  const std::vector<KeyInput> first{unicode_down(u'a'), unicode_up(u'a'), key_down(0x11),      key_down(0x56),
                                    key_up(0x56),       key_up(0x11),     unicode_down(0xD83D)};
  const auto steps = key_steps(first, pending);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].characters, U"a");
  EXPECT_EQ(steps[0].end, 2u);
  EXPECT_EQ(steps[1].keys, (std::vector<KeyInput>{key_down(0x11), key_down(0x56), key_up(0x56), key_up(0x11)}));
  EXPECT_EQ(steps[1].end, 6u);
  EXPECT_TRUE(steps[2].characters.empty());
  EXPECT_EQ(pending, u'\xD83D');

  const std::vector<KeyInput> second{unicode_down(0xDE00), unicode_down(0xDC00), unicode_down(u'b')};
  const auto rest = key_steps(second, pending);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].characters, U"\U0001F600\uFFFDb");
  EXPECT_EQ(rest[0].end, 3u);
  EXPECT_FALSE(pending);
}

}  // namespace
}  // namespace zarvo::platform
