// The fake stands in for the real framework in every later test, so it must
// keep the framework's promises: hidden windows stay unfocused, a prevented
// close keeps the window, queued work runs only when asked, failures stick.

#include "platform/fake/fake_desktop.hpp"

#include <gtest/gtest.h>

#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"

namespace zarvo::platform {
namespace {

// Builds a fresh fake from the program's own window configuration and permission table, so no
// state passes between tests and a change to that configuration shows up here.
FakeDesktop configured_desktop() { return FakeDesktop(lib::app_config().windows, lib::window_permissions()); }

TEST(FakeDesktop, WindowsStartAsConfigured) {
  auto desktop = configured_desktop();
  EXPECT_TRUE(desktop.window("main")->visible);
  EXPECT_TRUE(desktop.window("main")->focused);
  EXPECT_FALSE(desktop.window("voicebar")->visible);
  ASSERT_TRUE(desktop.show("voicebar"));
  EXPECT_TRUE(desktop.window("voicebar")->visible);
  EXPECT_FALSE(desktop.window("voicebar")->focused) << "the bar never takes the focus";
  // The focus call itself succeeds; only the state shows that the bar did not take it. A caller
  // cannot read the outcome from the result.
  ASSERT_TRUE(desktop.focus("voicebar"));
  EXPECT_FALSE(desktop.window("voicebar")->focused);
  EXPECT_FALSE(desktop.show("fehlt"));
}

// The return value tells whether the window is still there: true for the prevented close, false
// once it is gone. A window that really closes reaches the handler twice, a kept one only once,
// hence "bearbeiten" twice in the list.
TEST(FakeDesktop, CloseRequestKeepsTheWindowOnlyWhenPrevented) {
  auto desktop = configured_desktop();
  std::vector<std::string> seen;
  desktop.set_window_event_handler([&](WindowEvent& event) {
    seen.push_back(event.label());
    if (event.label() == "main") event.prevent_close();
  });
  EXPECT_TRUE(desktop.request_close("main"));
  EXPECT_TRUE(desktop.has_window("main"));
  EXPECT_FALSE(desktop.request_close("bearbeiten"));
  EXPECT_FALSE(desktop.has_window("bearbeiten"));
  EXPECT_EQ(seen, (std::vector<std::string>{"main", "bearbeiten", "bearbeiten"}));
}

TEST(FakeDesktop, PostedWorkWaitsForTheTest) {
  auto desktop = configured_desktop();
  int ran = 0;
  desktop.post([&] {
    ++ran;
    desktop.post([&] { ++ran; });
  });
  EXPECT_EQ(ran, 0);
  // Work posted by running work is drained in the same call: the outer task queues the inner one,
  // and both count towards the 2.
  EXPECT_EQ(desktop.run_posted(), 2);
  EXPECT_EQ(ran, 2);
}

TEST(FakeDesktop, InjectedFailuresCarryTheirText) {
  auto desktop = configured_desktop();
  desktop.inject_failure("set_position", "Fenster nicht verschiebbar");
  const auto moved = desktop.set_position("voicebar", {48, 48});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().detail(), "Fenster nicht verschiebbar");
  // A failed move must leave the old position in place, otherwise code under test could see a move
  // that was reported as failed.
  EXPECT_EQ(desktop.window("voicebar")->position, (LogicalPosition{0, 0}));
  desktop.clear_failures();
  EXPECT_TRUE(desktop.set_position("voicebar", {48, 48}));
  // Logical 48 comes back as physical 48, so the fake's scale factor here is 1.
  EXPECT_EQ(desktop.outer_position("voicebar").value(), (PhysicalPosition{48, 48}));

  desktop.set_monitor(std::nullopt);
  // Having no monitor is a successful answer that holds an empty optional, not an error; value()
  // would not yield one from a failed call.
  EXPECT_EQ(desktop.current_monitor("voicebar").value(), std::optional<MonitorInfo>());
  desktop.quit(0);
  EXPECT_EQ(desktop.exit_code(), 0);
}

}  // namespace
}  // namespace zarvo::platform
