#include "platform/session_kind.hpp"

#include <gtest/gtest.h>

namespace zarvo::platform {
namespace {

TEST(DisplaySession, WaylandByTheCompositorsSocketOrTheLoginManagersWord) {
  struct Case {
    const char* wayland_display;
    const char* session_type;
    bool wayland;
  };
  const Case cases[] = {
      {"wayland-1", nullptr, true}, {"/run/user/1000/wayland-0", "x11", true},  // the socket decides over a stale word
      {nullptr, "wayland", true},   {"", "wayland", true},
      {nullptr, "x11", false},      {"", nullptr, false},  // an emptied variable names no socket
      {nullptr, "Wayland", false},  {nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_wayland_session(c.wayland_display, c.session_type), c.wayland)
        << (c.wayland_display ? c.wayland_display : "(unset)") << " / "
        << (c.session_type ? c.session_type : "(unset)");
  }
}

}  // namespace
}  // namespace zarvo::platform
