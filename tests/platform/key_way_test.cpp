#include "platform/key_way.hpp"

#include <gtest/gtest.h>

namespace zarvo::platform {
namespace {

TEST(KeyWay, AWaylandSessionGetsThePortalWhereOfferedElseTheRemoteControl) {
  int asked = 0;
  const auto offers = [&] { return ++asked, true; };
  const auto refuses = [&] { return ++asked, false; };
  EXPECT_EQ(choose_key_way("", "x11", offers), KeyWay::x11_hook);
  EXPECT_EQ(choose_key_way("", "", offers), KeyWay::x11_hook);
  EXPECT_EQ(asked, 0) << "an X session never asks the session bus";
  EXPECT_EQ(choose_key_way("wayland-1", "", offers), KeyWay::portal);
  EXPECT_EQ(choose_key_way("", "wayland", offers), KeyWay::portal);
  EXPECT_EQ(choose_key_way("wayland-0", "wayland", refuses), KeyWay::remote_control);
  EXPECT_EQ(key_way_name(KeyWay::x11_hook), "x11");
  EXPECT_EQ(key_way_name(KeyWay::portal), "portal");
  EXPECT_EQ(key_way_name(KeyWay::remote_control), "fernbedienung");
}

}  // namespace
}  // namespace zarvo::platform
