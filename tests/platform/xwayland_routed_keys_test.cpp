#include "platform/xwayland_routed_keys.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_key_input.hpp"
#include "platform/fake/fake_windows.hpp"

namespace zarvo::platform {
namespace {

// The keys follow the focus batch by batch: an X program in front takes them
// through the X server, a Wayland window through the compositor.
TEST(XWaylandRoutedKeys, EachBatchGoesTheWayOfTheWindowInFront) {
  const auto compositor = std::make_shared<FakeKeyInputSender>();
  const auto x_server = std::make_shared<FakeKeyInputSender>();
  const auto x_windows = std::make_shared<fake::FakeWindows>();
  XWaylandRoutedKeys keys(compositor, x_server, x_windows);
  const KeyInput hello[] = {unicode_down(u'H'), unicode_up(u'H')};
  const KeyInput paste[] = {key_down(0x11), key_down(0x56), key_up(0x56), key_up(0x11)};

  EXPECT_EQ(keys.send(hello), 2U);
  ForegroundFacts xterm;
  xterm.window = 0x40000c;
  x_windows->set_foreground(xterm);
  EXPECT_EQ(keys.send(paste), 4U);
  x_server->accept_at_most(1);
  EXPECT_EQ(keys.send(hello), 1U) << "the count is the way's own";
  x_windows->set_foreground(std::nullopt);
  EXPECT_EQ(keys.send(paste), 4U);

  using Batches = std::vector<std::vector<KeyInput>>;
  EXPECT_EQ(compositor->batches(),
            (Batches{{std::begin(hello), std::end(hello)}, {std::begin(paste), std::end(paste)}}));
  EXPECT_EQ(x_server->batches(), (Batches{{std::begin(paste), std::end(paste)}, {std::begin(hello), std::end(hello)}}));
}

}  // namespace
}  // namespace zarvo::platform
