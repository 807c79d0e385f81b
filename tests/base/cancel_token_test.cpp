/*
 * Checks that token copies share one state: a callback registered through one copy runs when
 * another is cancelled, unless removed before, and a second cancel does not repeat it.
 */
#include "base/cancel_token.hpp"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(CancelToken, CopiesShareOneStateAndCallbacksRunOnce) {
  CancelToken token;
  auto copy = token;
  int calls = 0;
  copy.on_cancel([&] { ++calls; });
  const auto removed = copy.on_cancel([&] { calls += 100; });
  copy.remove_callback(removed);
  token.cancel();
  token.cancel();
  EXPECT_TRUE(copy.is_cancelled());
  EXPECT_EQ(calls, 1);
  copy.on_cancel([&] { ++calls; });  // already fired: runs at once
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(token.same_as(copy));
  EXPECT_FALSE(token.same_as(CancelToken{}));
}

}  // namespace
}  // namespace zarvo
