/*
 * Checks what capture_target makes of the foreground facts that a fake reports, how a path becomes
 * a program name, and which windows count as the shell. The facts go in through set_foreground and
 * come out as a target or as nothing, and that target is what is_shell_window then judges. A
 * window id of 0 means no target, while a missing path leaves just the program name empty.
 */
#include "input/target.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_windows.hpp"

namespace zarvo::input {
namespace {

// Window 42 and process 1234 are fixed, so a test varies the path and the owner's elevation alone.
platform::ForegroundFacts facts(std::optional<std::string> path, bool owner_elevated = false) {
  return {42, 1234, std::move(path), owner_elevated, "Titel", "Klasse"};
}

TEST(CaptureTarget, AbsentWithoutWindow) {
  platform::fake::FakeWindows windows;
  EXPECT_FALSE(capture_target(windows));
  // Window 0 rules out a target even though the process and its path are known.
  windows.set_foreground(platform::ForegroundFacts{0, 1234, "/usr/bin/gedit", false, "Titel", "Klasse"});
  EXPECT_FALSE(capture_target(windows));
}

// Many X clients leave _NET_WM_PID out; dictating into them must still work.
TEST(CaptureTarget, AWindowThatDoesNotNameItsProcessIsATargetWithAnUnknownProgram) {
  platform::fake::FakeWindows windows;
  windows.set_foreground(platform::ForegroundFacts{42, 0, std::nullopt, false, "Ohne PID", "Alt"});
  const auto target = capture_target(windows);
  ASSERT_TRUE(target);
  EXPECT_EQ(*target, (core::TargetWindow{"", "Ohne PID", "Alt", 42, false}));
}

TEST(CaptureTarget, ElevationCountsOnlyWhenThisProcessIsNot) {
  platform::fake::FakeWindows windows;
  windows.set_foreground(facts(std::nullopt, true));
  auto target = capture_target(windows);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->exe, "");
  EXPECT_TRUE(target->elevated);
  EXPECT_EQ(target->title, "Titel");
  EXPECT_EQ(target->class_name, "Klasse");
  EXPECT_EQ(target->hwnd, 42u);
  // The window's facts stay the same; the changed state of this process alone turns the result
  // around.
  windows.set_self_elevated(true);
  EXPECT_FALSE(capture_target(windows)->elevated);
}

TEST(ExeName, LastComponentLowerCasedByUnicodeRules) {
  EXPECT_EQ(exe_name_from_path("C:\\Programme\\FOO.EXE"), "foo.exe");
  EXPECT_EQ(exe_name_from_path("/usr/bin/XTerm"), "xterm");
  // Lower-casing by ASCII rules would leave the "Ü" as it is. The directory "ÄRGER" is dropped
  // with the rest of the path.
  EXPECT_EQ(exe_name_from_path("/opt/ÄRGER/ÜBERSICHT"), "übersicht");
  EXPECT_EQ(exe_name_from_path("plain"), "plain");
}

TEST(ShellWindows, FlyoutByNameAnyCaseAndClassExactly) {
  EXPECT_TRUE(is_shell_flyout("StartMenuExperienceHost.EXE"));
  // The whole name has to match, so one extra character is enough to fail.
  EXPECT_FALSE(is_shell_flyout("startmenuexperiencehost.exe2"));
  EXPECT_TRUE(is_shell_window({"explorer.exe", "", "Shell_TrayWnd", 1, false}));
  // The class differs from the one above in its letter case alone, and the program is no shell
  // program either, so neither rule applies.
  EXPECT_FALSE(is_shell_window({"notepad.exe", "", "shell_traywnd", 1, false}));
  EXPECT_TRUE(is_shell_window({"searchhost.exe", "", "", 1, false}));
  EXPECT_TRUE(is_shell_flyout("krunner"));
}

// xfdesktop, pcmanfm's desktop, panels and plank are told by their window
// type, whatever their program or class is called.
TEST(ShellWindows, TheDesktopAndItsPanelsAndDocksAreTheShell) {
  platform::fake::FakeWindows windows;
  auto desktop = facts("/usr/bin/pcmanfm");
  desktop.shell = true;
  windows.set_foreground(desktop);
  const auto target = capture_target(windows);
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->shell);
  EXPECT_TRUE(is_shell_window(*target));
  // The same program without the shell flag is an ordinary window, which shows that the flag
  // decided the case above.
  windows.set_foreground(facts("/usr/bin/pcmanfm"));
  EXPECT_FALSE(is_shell_window(*capture_target(windows)));
}

}  // namespace
}  // namespace zarvo::input
