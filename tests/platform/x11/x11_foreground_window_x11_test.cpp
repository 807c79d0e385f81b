// gtest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "platform/x11/x11_foreground_window.hpp"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/unique_fd.hpp"
#include "input/target.hpp"
#include "platform/terminal_emulators.hpp"
#include "platform/x11_desktop.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

// Runs the X11 window reader against a live X server and checks which program, title and role it
// reports for the window in front, and when a process counts as a terminal. In the window tests a
// GTK child or a plain Xlib window comes up under a title of its own, a polling helper waits until
// it is in front, and only then is the result of capture_target or activate checked. The waiting
// matters because the window manager is a separate process that acts in its own time. The desktop
// entry test needs only a temporary folder.
TEST(X11ForegroundWindow, ReadsProgramClassAndTitleOfARealWindow) {
  testing::require_x_server();
  testing::Child window({testing::gtk_entry_program(), "Zarvo Ziel äöü"});
  ASSERT_TRUE(window.started());
  const auto target = testing::wait_for_active("Zarvo Ziel äöü");
  ASSERT_TRUE(target) << "das Testfenster kam nicht nach vorn";
  EXPECT_EQ(target->exe, "zarvo_gtk_entry");
  // Differs from the exe only in its capital Z, so a reader that gave the program's name for both
  // would fail here.
  EXPECT_EQ(target->class_name, "Zarvo_gtk_entry");
  EXPECT_NE(target->hwnd, 0u);
  EXPECT_FALSE(target->elevated);
}

// Desktop entries as programs install them: only one that calls itself a
// terminal emulator names a terminal, by its Exec or TryExec program.
TEST(TerminalEmulators, AreTheProgramsWhoseDesktopEntriesCallThemTerminalEmulators) {
  testing::TempDir data;
  const auto folder = data.path() / "applications";
  std::filesystem::create_directories(folder / "kde");
  // The stream is a temporary, so each file is closed and complete before the entries are read.
  const auto write = [&](const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; };
  // The program is the first word after `env` and its assignment, without its folder: "eigenterm".
  // The wrapper itself must not become a terminal.
  write(folder / "term.desktop",
        "[Desktop Entry]\nName=Term\nExec=env LANG=C /opt/term/bin/eigenterm --login %U\n"
        "Categories=System;TerminalEmulator;\n");
  // One entry can declare two names: the quoted Exec program and the TryExec one. It also sits in
  // a subfolder, and its category has no closing semicolon.
  write(folder / "kde" / "quoted.desktop",
        "[Desktop Entry]\nExec=\"/usr/bin/zitat-term\" -e\nTryExec=zitat-term-bin\nCategories=TerminalEmulator\n");
  // The terminal category stands in an action's group, not in [Desktop Entry], so it says nothing
  // about the program.
  write(folder / "ide.desktop",
        "[Desktop Entry]\nExec=idea.sh\nCategories=Development;IDE;\n[Desktop Action Terminal]\n"
        "Exec=idea.sh --terminal\nCategories=TerminalEmulator;\n");
  write(folder / "emacs.desktop", "[Desktop Entry]\nExec=emacs %F\nCategories=Development;TextEditor;\n");
  write(folder / "notes.txt", "[Desktop Entry]\nExec=kein-eintrag\nCategories=TerminalEmulator;\n");
  // The second folder does not exist; it must add nothing and not spoil the first.
  const TerminalEmulators emulators({folder, data.path() / "fehlt"});
  for (const auto& [program, terminal] : std::vector<std::pair<std::string, bool>>{{"eigenterm", true},
                                                                                   {"zitat-term", true},
                                                                                   {"zitat-term-bin", true},
                                                                                   {"idea.sh", false},
                                                                                   {"emacs", false},
                                                                                   {"kein-eintrag", false},
                                                                                   {"env", false},
                                                                                   {"", false}})
    EXPECT_EQ(emulators.declares(program), terminal) << program;
}

// A terminal emulator holds its shells' master sides open; so does a
// program with a terminal panel (an IDE), which is no terminal, and a
// program with hundreds of other files open (a browser) holds none.
TEST(X11ForegroundWindow, AProcessRunsATerminalWhenItHoldsAMasterSideAndCallsItselfATerminalEmulator) {
  testing::require_x_server();
  testing::TempDir data;
  std::filesystem::create_directories(data.path() / "declared" / "applications");
  std::filesystem::create_directories(data.path() / "ide" / "applications");
  // Both entries name the running test binary, since the process asked about below is this one.
  // They differ in their Categories alone.
  std::ofstream(data.path() / "declared" / "applications" / "tests.desktop")
      << "[Desktop Entry]\nExec=" << std::filesystem::read_symlink("/proc/self/exe").filename().string()
      << "\nCategories=System;TerminalEmulator;\n";
  std::ofstream(data.path() / "ide" / "applications" / "tests.desktop")
      << "[Desktop Entry]\nExec=" << std::filesystem::read_symlink("/proc/self/exe").filename().string()
      << "\nCategories=Development;IDE;\n";
  // Opened before the master side: a new descriptor gets the lowest free number, so the master's
  // lies above these 300 and a search that gave up early would miss it.
  std::vector<UniqueFd> files;
  for (int i = 0; i < 300; ++i) files.emplace_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const auto self = static_cast<std::uint32_t>(getpid());
  UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(master);
  for (const auto& [dirs, terminal] : std::vector<std::pair<std::string, bool>>{{"declared", true}, {"ide", false}}) {
    testing::ScopedEnv env;
    env.set("XDG_DATA_DIRS", (data.path() / dirs).string());
    // A folder that does not exist, so that entries in the user's own data folder have no say in
    // the result.
    env.set("XDG_DATA_HOME", (data.path() / "leer").string());
    // Opened anew in each round and after the variables are set, so it cannot have seen the
    // previous round's folders.
    auto windows = X11ForegroundWindow::open();
    ASSERT_TRUE(windows) << windows.error().message();
    EXPECT_EQ((*windows)->runs_terminal(self), terminal) << dirs;
    EXPECT_FALSE((*windows)->runs_terminal(0));
  }
  (void)master.close();
  // The entry still declares a terminal, but the master side is closed; the 300 files still open
  // must not pass for one.
  testing::ScopedEnv env;
  env.set("XDG_DATA_DIRS", (data.path() / "declared").string());
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows);
  EXPECT_FALSE((*windows)->runs_terminal(self)) << "ohne Terminal ist es keins";
}

// A window names the process number its program sees for itself: inside a
// sandbox's own process namespace (Flatpak) a small number that here is a
// kernel thread of root, or from another machine an unrelated local process.
// The server knows the real one from the client's connection.
TEST(X11ForegroundWindow, TheProcessBehindAWindowIsTheOneTheServerKnowsWhateverTheWindowClaims) {
  testing::require_x_server();
  testing::Child window({testing::gtk_entry_program(), "Sandkasten"});
  const auto target = testing::wait_for_active("Sandkasten");
  ASSERT_TRUE(target);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Xlib takes format 32 data as an array of long, also where long has 64 bits; a 32-bit variable
  // would be read past its end.
  const long sandbox_process = 2;
  XChangeProperty(display, target->hwnd, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&sandbox_process), 1);
  const std::string machine = "anderer-rechner";
  XChangeProperty(display, target->hwnd, XInternAtom(display, "WM_CLIENT_MACHINE", False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(machine.data()),
                  static_cast<int>(machine.size()));
  // The reader below has a connection of its own, and the server keeps no order between
  // connections. Without the sync it could still see the old properties.
  XSync(display, False);
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows);
  const auto now = input::capture_target(**windows);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->exe, "zarvo_gtk_entry");
  EXPECT_FALSE(now->elevated);
  XCloseDisplay(display);
}

// xfdesktop and pcmanfm's desktop are windows of type DESKTOP, panels and
// docks (plank) of type DOCK: the shell, not a target of their own.
TEST(X11ForegroundWindow, TheDesktopWindowIsTheShell) {
  testing::require_x_server();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0xFFFFFF);
  XStoreName(display, window, "Schreibtisch");
  const Atom types[] = {XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False)};
  // Set before the window is mapped, because a window manager looks at the type when it takes
  // charge of the window.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types), 1);
  XMapWindow(display, window);
  XSync(display, False);
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows);
  ASSERT_TRUE((*windows)->activate(window)) << "das Schreibtischfenster kam nicht nach vorn";
  std::optional<core::TargetWindow> target;
  // The window manager may carry out the activation later, so the capture is repeated until it
  // names this window. `target` keeps the last capture for the checks below.
  ASSERT_TRUE(testing::eventually([&] {
    target = input::capture_target(**windows);
    return target && target->hwnd == window;
  }));
  EXPECT_TRUE(target->shell);
  EXPECT_TRUE(input::is_shell_window(*target));
  XCloseDisplay(display);
}

TEST(X11ForegroundWindow, ActivationBringsAnotherWindowToTheFront) {
  testing::require_x_server();
  testing::Child first({testing::gtk_entry_program(), "Erstes"});
  const auto first_target = testing::wait_for_active("Erstes");
  ASSERT_TRUE(first_target);
  testing::Child second({testing::gtk_entry_program(), "Zweites"});
  // Makes sure the first window has lost the front. Otherwise the last check could pass without
  // any activation.
  ASSERT_TRUE(testing::wait_for_active("Zweites"));
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows);
  ASSERT_TRUE((*windows)->activate(first_target->hwnd));
  EXPECT_TRUE(testing::wait_for_active("Erstes"));
}

}  // namespace
}  // namespace zarvo::platform
