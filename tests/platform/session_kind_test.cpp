#include "platform/session_kind.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace zarvo::platform {
namespace {

TEST(DisplaySession, WaylandByTheCompositorsSocketOrTheLoginManagersWord) {
  // An unset variable reads as empty (base/environment), as does an emptied one.
  struct Case {
    std::string_view wayland_display;
    std::string_view session_type;
    bool wayland;
  };
  const Case cases[] = {
      {"wayland-1", "", true}, {"/run/user/1000/wayland-0", "x11", true},  // the socket decides over a stale word
      {"", "wayland", true},   {"", "x11", false},
      {"", "Wayland", false},  {"", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_wayland_session(c.wayland_display, c.session_type), c.wayland)
        << c.wayland_display << " / " << c.session_type;
}

}  // namespace
}  // namespace zarvo::platform
