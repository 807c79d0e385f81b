/*
 * Checks a registry that keeps shared objects by name and type: a lookup must match both, letter
 * case included, or it gives null.
 */
#include "platform/state_registry.hpp"

#include <gtest/gtest.h>

namespace zarvo::platform {
namespace {

struct Zone {
  int value = 0;
};

TEST(StateRegistry, FindsAStateByNameAndTypeOnly) {
  StateRegistry registry;
  auto zone = std::make_shared<Zone>(Zone{7});
  EXPECT_TRUE(registry.manage("zone", zone));
  // A taken name is refused, and the first state stays.
  EXPECT_FALSE(registry.manage("zone", std::make_shared<Zone>()));
  EXPECT_EQ(registry.find<Zone>("zone"), zone);
  EXPECT_EQ(registry.find<Zone>("Zone"), nullptr);
  EXPECT_EQ(registry.find<int>("zone"), nullptr);
  EXPECT_EQ(registry.find<Zone>("speech"), nullptr);
}

}  // namespace
}  // namespace zarvo::platform
