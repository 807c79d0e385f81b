// gtest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "platform/linux/x11_foreground_window.hpp"

#include "input/target.hpp"
#include "platform/x11_desktop.hpp"

namespace zarvo::platform {
namespace {

TEST(X11ForegroundWindow, ReadsProgramClassAndTitleOfARealWindow) {
  testing::require_x_server();
  testing::Child window({testing::gtk_entry_program(), "Zarvo Ziel äöü"});
  ASSERT_TRUE(window.started());
  const auto target = testing::wait_for_active("Zarvo Ziel äöü");
  ASSERT_TRUE(target) << "das Testfenster kam nicht nach vorn";
  EXPECT_EQ(target->exe, "zarvo_gtk_entry");
  EXPECT_EQ(target->class_name, "Zarvo_gtk_entry");
  EXPECT_NE(target->hwnd, 0u);
  EXPECT_FALSE(target->elevated);
}

TEST(X11ForegroundWindow, ActivationBringsAnotherWindowToTheFront) {
  testing::require_x_server();
  testing::Child first({testing::gtk_entry_program(), "Erstes"});
  const auto first_target = testing::wait_for_active("Erstes");
  ASSERT_TRUE(first_target);
  testing::Child second({testing::gtk_entry_program(), "Zweites"});
  ASSERT_TRUE(testing::wait_for_active("Zweites"));
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows);
  ASSERT_TRUE((*windows)->activate(first_target->hwnd));
  EXPECT_TRUE(testing::wait_for_active("Erstes"));
}

}  // namespace
}  // namespace zarvo::platform
