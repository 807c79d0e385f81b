// gtest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "platform/linux/x11_foreground_window.hpp"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "input/target.hpp"
#include "platform/x11_desktop.hpp"

namespace zarvo::platform {
namespace {

TEST(X11ForegroundWindow, ReadsProgramClassAndTitleOfARealWindow) {
  testing::require_x_server();
  // The title carries umlauts and the same text is waited for below, so a title that came back in
  // another encoding would not match.
  testing::Child window({testing::gtk_entry_program(), "Zarvo Ziel äöü"});
  ASSERT_TRUE(window.started());
  const auto target = testing::wait_for_active("Zarvo Ziel äöü");
  ASSERT_TRUE(target) << "das Testfenster kam nicht nach vorn";
  EXPECT_EQ(target->exe, "zarvo_gtk_entry");
  EXPECT_EQ(target->class_name, "Zarvo_gtk_entry");
  EXPECT_NE(target->hwnd, 0u);
  EXPECT_FALSE(target->elevated);
}

// A terminal emulator holds its shells' master sides open; a program with
// hundreds of other files open (a browser) is none.
TEST(X11ForegroundWindow, AProcessHoldingATerminalsMasterSideRunsATerminal) {
  testing::require_x_server();
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows) << windows.error().message();
  std::vector<int> files;
  // The files stay open until after the master side has been checked. A new descriptor takes the
  // lowest free number, so with 300 files open the master side gets a number behind them, and a
  // search that gave up after the first few hundred descriptors would miss it.
  for (int i = 0; i < 300; ++i) files.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const auto self = static_cast<std::uint32_t>(getpid());
  EXPECT_FALSE((*windows)->runs_terminal(self));
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process. No
  // shell is started on it: holding the master side is enough for the answer.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  EXPECT_TRUE((*windows)->runs_terminal(self));
  close(master);
  for (int file : files) close(file);
  // The same object is asked about the same process again, so an answer remembered from before the
  // close would show here. Zero is what foreground() reports when it knows no local process, and
  // it must not count as a terminal.
  EXPECT_FALSE((*windows)->runs_terminal(self));
  EXPECT_FALSE((*windows)->runs_terminal(0));
}

// A number taken at its word would name an unrelated local process: its
// program, and whether it is someone else's (which refuses the dictation).
TEST(X11ForegroundWindow, AProcessNumberCountsOnlyForAWindowShownFromThisMachine) {
  testing::require_x_server();
  testing::Child window({testing::gtk_entry_program(), "Fern"});
  const auto target = testing::wait_for_active("Fern");
  ASSERT_TRUE(target);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const auto set_text = [&](const char* name, const std::string& text) {
    // Format 8 counts the length in bytes, and the terminating zero is not sent.
    XChangeProperty(display, target->hwnd, XInternAtom(display, name, False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  };
  // Xlib takes format 32 data as an array of long, even where long has 64 bits, so this must not
  // become a 32-bit integer. Process 1 exists on Linux and is not the window's program, so a 1 in
  // the facts can only come from this property.
  const long root_process = 1;
  XChangeProperty(display, target->hwnd, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&root_process), 1);
  // The last byte is held back and stays zero, because a host name that is cut short need not be
  // terminated.
  std::array<char, 256> host{};
  ASSERT_EQ(gethostname(host.data(), host.size() - 1), 0);
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows);
  // Only the machine name changes between the passes. The property keeps saying 1, so the real
  // host name yields 1 and the foreign one 0.
  for (const auto& [machine, trusted] : {std::pair<std::string, bool>{host.data(), true}, {"anderer-rechner", false}}) {
    set_text("WM_CLIENT_MACHINE", machine);
    // The facts are read over another connection, and the server keeps no order between
    // connections. Without the wait the old machine name could still be read.
    XSync(display, False);
    const auto facts = (*windows)->foreground();
    ASSERT_TRUE(facts) << machine;
    EXPECT_EQ(facts->process_id, trusted ? 1u : 0u) << machine;
  }
  XCloseDisplay(display);
}

TEST(X11ForegroundWindow, ActivationBringsAnotherWindowToTheFront) {
  testing::require_x_server();
  testing::Child first({testing::gtk_entry_program(), "Erstes"});
  const auto first_target = testing::wait_for_active("Erstes");
  ASSERT_TRUE(first_target);
  // The second window has to be in front before the activation. Otherwise the last wait could
  // succeed without activate() having done anything.
  testing::Child second({testing::gtk_entry_program(), "Zweites"});
  ASSERT_TRUE(testing::wait_for_active("Zweites"));
  auto windows = X11ForegroundWindow::open();
  ASSERT_TRUE(windows);
  ASSERT_TRUE((*windows)->activate(first_target->hwnd));
  EXPECT_TRUE(testing::wait_for_active("Erstes"));
}

}  // namespace
}  // namespace zarvo::platform
