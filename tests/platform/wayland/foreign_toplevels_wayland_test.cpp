// The window in front as the compositor's toplevel list tells it: its
// application id and title, bringing a window back to the front, and this
// program's own windows told apart.

#include <gtest/gtest.h>

#include "input/target.hpp"
#include "platform/wayland_desktop.hpp"

namespace zarvo::platform {
namespace {

using testing::WaylandEntry;

TEST(ForeignToplevels, TheActivatedWindowIsTheTargetAndCanBeBroughtBack) {
  const auto connection = testing::connect_compositor();
  ASSERT_NE(connection, nullptr);
  auto windows = ForeignToplevels::open(connection, "");
  ASSERT_TRUE(windows) << windows.error().message();
  auto first = std::make_unique<WaylandEntry>("Wayland-Links");
  ASSERT_TRUE(first->in_front(**windows));
  const auto left = input::capture_target(**windows);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->exe, "zarvo_gtk_entry");
  EXPECT_EQ(left->class_name, "zarvo_gtk_entry");
  EXPECT_FALSE(left->elevated);

  const WaylandEntry second("Wayland-Rechts");
  ASSERT_TRUE(second.in_front(**windows));
  const auto right = input::capture_target(**windows);
  ASSERT_TRUE(right);
  EXPECT_NE(right->hwnd, left->hwnd);  // two windows of one program are two targets

  ASSERT_TRUE((*windows)->activate(left->hwnd).has_value());
  EXPECT_EQ(input::capture_target(**windows)->hwnd, left->hwnd);
  EXPECT_TRUE((*windows)->answers(left->hwnd, std::chrono::seconds(2)));

  first.reset();  // the window closes
  EXPECT_TRUE(testing::eventually([&] { return !(*windows)->answers(left->hwnd, std::chrono::seconds(2)); }));
  EXPECT_FALSE((*windows)->activate(left->hwnd).has_value());
}

TEST(ForeignToplevels, ThisProgramsOwnWindowsAreMarkedOwn) {
  const auto connection = testing::connect_compositor();
  ASSERT_NE(connection, nullptr);
  auto windows = ForeignToplevels::open(connection, "zarvo_gtk_entry");
  ASSERT_TRUE(windows) << windows.error().message();
  const WaylandEntry entry("Wayland-Eigenes");
  ASSERT_TRUE(entry.in_front(**windows));
  EXPECT_TRUE((*windows)->foreground()->own);
}

// Without the list every look gives the same unknown window: an insertion
// neither refuses it as elevated nor takes it for a changed window.
TEST(UnknownWindows, EveryLookGivesTheSameUnknownWindowThatIsNotElevated) {
  UnknownWindows windows;
  const auto start = input::capture_target(windows);
  const auto now = input::capture_target(windows);
  ASSERT_TRUE(start && now);
  EXPECT_EQ(start->hwnd, now->hwnd);
  EXPECT_FALSE(start->elevated);
  EXPECT_EQ(start->exe, "");
  EXPECT_FALSE(windows.activate(start->hwnd).has_value());
}

}  // namespace
}  // namespace zarvo::platform
