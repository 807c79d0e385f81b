// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "input/insertion.hpp"
#include "platform/x11_desktop.hpp"
#include "platform/x11_insertion_parts.hpp"

namespace zarvo::input {
namespace {

// The sample mixes characters of one to four UTF-8 bytes: "G" takes one, "ü" two, "€" three and
// the emoji four, so a path that handles just ASCII or two-byte letters fails the comparison.
const std::string kText = "Grüße ÄÖÜ ß € … 😀";

// Tests set options before they call insert_into, which hands them over as they stand at that
// moment. A test that leaves them alone runs with the default settings.
class RealInsertion : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::require_x_server();
    // The member was built before SetUp ran, so a failed connection first shows here. The fatal
    // assertion keeps the test body from running without connections.
    ASSERT_TRUE(real.ready()) << "X-Verbindungen liessen sich nicht öffnen";
  }
  Result<InsertionOutcome> insert_into(const core::TargetWindow& target, const std::string& text) {
    return insertion_task(real.parts(), real_waits(), text, options, target);
  }
  testing::X11InsertionParts real;
  core::InputSettings options;
};

TEST_F(RealInsertion, TypedUmlautsSymbolsEmojiAndNewlineArriveExactlyInAGtkTextField) {
  options.method = InputMethod::typing;
  testing::Child view({testing::gtk_entry_program(), "Tippziel", "multiline"});
  const auto target = testing::wait_for_active("Tippziel");
  ASSERT_TRUE(target);
  const auto typed = insert_into(*target, kText + "\n" + kText);
  ASSERT_TRUE(typed) << typed.error().message();
  EXPECT_EQ(typed->ziel, "zarvo_gtk_entry");
  // The window has to respond before finish() takes its text, so that the comparison does not run
  // ahead of the other process.
  ASSERT_TRUE(real.round_trip().answers(target->hwnd, std::chrono::seconds(2)));
  EXPECT_EQ(view.finish(), kText + "\n" + kText);
}

// xterm has no paste key: a Ctrl+V reached it as a control character and
// inserted nothing, so the default method types into it.
TEST_F(RealInsertion, TextAndNewlineArriveExactlyInXtermWithTheDefaultMethod) {
  // This pins the premise of the test: with typing as the default, the check of the chosen method
  // further down would prove nothing.
  ASSERT_EQ(options.method, InputMethod::clipboard);
  const std::string out = ::testing::TempDir() + "/xterm-eingabe.txt";
  // A file left by an earlier run would satisfy the wait below at once, with old content.
  std::filesystem::remove(out);
  // head ends after one line, so the newline at the end of the inserted text is what completes its
  // input. Without it head would go on waiting.
  testing::Child xterm({"xterm", "-u8", "-T", "Terminalziel", "-e", "sh", "-c", "head -n 1 > " + out});
  const auto target = testing::wait_for_active("Terminalziel", "xterm");
  ASSERT_TRUE(target) << "xterm kam nicht nach vorn";
  const auto inserted = insert_into(*target, kText + "\n");
  ASSERT_TRUE(inserted) << inserted.error().message();
  EXPECT_EQ(inserted->verfahren, InputMethod::typing);
  // The shell creates the file empty as soon as it sets up the redirection, so existence alone
  // does not show that the text came through.
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }));
  std::ifstream in(out, std::ios::binary);
  const std::string received((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(received, kText + "\n");
}

// A bare X client that, like many older toolkits, does not name its process
// in _NET_WM_PID.
class WindowWithoutPid {
 public:
  // A failed open leaves display_ null and window_ at 0, which callers find out through ready();
  // typed() needs an open display. The title, hints and event mask are set before the window is
  // mapped, so the window manager sees them complete when it takes the window over.
  explicit WindowWithoutPid(const std::string& title) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 100, 0, 0, 0xFFFFFF);
    XStoreName(display_, window_, title.c_str());
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display_, window_, &hints);
    // Without this mask the server would not report key presses to this client, and typed() would
    // stay empty.
    XSelectInput(display_, window_, KeyPressMask);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  WindowWithoutPid(const WindowWithoutPid&) = delete;
  WindowWithoutPid& operator=(const WindowWithoutPid&) = delete;
  ~WindowWithoutPid() {
    // Closing the connection also destroys the window, so it needs no call of its own.
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ready() const { return display_ != nullptr; }
  platform::WindowId id() const { return window_; }
  // The characters of the key presses that arrived since the last call.
  std::string typed() {
    std::string text;
    // The sync brings over what the server has already sent, and the loop then ends once the queue
    // is empty instead of blocking. Keys still on their way are left for the next call.
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != KeyPress) continue;
      char buffer[8];
      KeySym keysym = 0;
      // XLookupString does not end the buffer with a zero, so the returned length decides how much
      // is appended. A key without a character, such as Shift, has length 0 and adds nothing.
      const int length = XLookupString(&event.xkey, buffer, sizeof(buffer), &keysym, nullptr);
      text.append(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    return text;
  }

 private:
  Display* display_;
  Window window_ = 0;
};

// A client that takes its time over every key and answers _NET_WM_PING in
// the order its events came, as toolkits do; it can also stop reading its
// connection altogether, as a hung program does.
class SlowWindow {
 public:
  // The thread starts while the constructor runs, so the window may not exist yet when the
  // constructor returns. Tests wait for it to become active.
  SlowWindow(const std::string& title, std::chrono::milliseconds per_key)
      : per_key_(per_key), reader_([this, title](std::stop_token stop) { run(title, stop); }) {}

  std::string handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  // There is no way back from this. The connection stays open, so the window remains on the screen
  // while its events go unread.
  void hang() { hung_ = true; }

 private:
  // The display is opened, used and closed on this one thread, so Xlib needs no locking; only
  // hung_ and handled_ are shared with the test. If the display cannot be opened, no window
  // appears and the test fails while waiting for it.
  void run(const std::string& title, const std::stop_token& stop) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 300, 100, 0, 0, 0xFFFFFF);
    XStoreName(display, window, title.c_str());
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    XSetWMProtocols(display, window, &ping, 1);
    XSelectInput(display, window, KeyPressMask);
    XMapWindow(display, window);
    XFlush(display);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (!stop.stop_requested()) {
      // Xlib may already hold events that the socket no longer shows, so XPending is asked before
      // poll. The 10 ms limit lets a stop request be noticed even when nothing arrives.
      if (hung_ || XPending(display) == 0) {
        (void)poll(&connection, 1, 10);
        continue;
      }
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyPress) {
        // The delay comes before the key is recorded, and a ping queued behind the keys is
        // answered after their delays. The lock is taken afterwards, so handled() does not have to
        // wait out the delay.
        std::this_thread::sleep_for(per_key_);
        char buffer[8];
        KeySym keysym = 0;
        const int length = XLookupString(&event.xkey, buffer, sizeof(buffer), &keysym, nullptr);
        std::lock_guard lock(mutex_);
        handled_.append(buffer, static_cast<std::size_t>(std::max(length, 0)));
      } else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == ping) {
        // The answer to a ping is the same message with its window changed to the root, sent to
        // the root window.
        event.xclient.window = root;
        XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        XFlush(display);
      }
    }
    XCloseDisplay(display);
  }

  std::chrono::milliseconds per_key_;
  std::atomic<bool> hung_ = false;
  mutable std::mutex mutex_;
  std::string handled_;
  // Declared last so that the thread starts after the other members exist. It is also destroyed
  // first, which requests the stop and joins the thread while the mutex and the text are still
  // there.
  std::jthread reader_;
};

// The keys are out long before the window has worked through them; the
// insertion counts only what the window confirmed.
TEST_F(RealInsertion, TypingCountsAsInsertedOnlyOnceTheWindowHasHandledEveryKey) {
  options.method = InputMethod::typing;
  SlowWindow window("Langsames Ziel", std::chrono::milliseconds(25));
  const auto target = testing::wait_for_active("Langsames Ziel");
  ASSERT_TRUE(target);
  const auto inserted = insert_into(*target, "langsam");
  ASSERT_TRUE(inserted) << inserted.error().message();
  // Seven keys at 25 ms take at least 175 ms. The text is read without any waiting, so an
  // insertion that returned early would show a shorter word.
  EXPECT_EQ(window.handled(), "langsam");
}

TEST_F(RealInsertion, TypingIntoAWindowThatStoppedReadingEndsAsUnconfirmedAfterTwoSeconds) {
  options.method = InputMethod::typing;
  SlowWindow window("Hängendes Ziel", std::chrono::milliseconds(0));
  const auto target = testing::wait_for_active("Hängendes Ziel");
  ASSERT_TRUE(target);
  // The window hangs only after it has become the active target, so the failure comes from the
  // typing and not from the search for the window.
  window.hang();
  const auto started = std::chrono::steady_clock::now();
  const auto inserted = insert_into(*target, "abc");
  ASSERT_FALSE(inserted);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
  // The window belongs to the test process itself, which is why the message names the test
  // program.
  EXPECT_EQ(inserted.error().message(),
            "zarvo_tests_x11 hat die getippten Zeichen nicht rechtzeitig abgenommen. Ob der Text ganz ankam, "
            "ist offen.");
}

// The X server knows the window's process all the same.
TEST_F(RealInsertion, AWindowThatDoesNotNameItsProcessIsATargetAndGetsTheText) {
  options.method = InputMethod::typing;
  WindowWithoutPid window("Ohne Prozessangabe");
  ASSERT_TRUE(window.ready());
  const auto target = testing::wait_for_active("Ohne Prozessangabe");
  ASSERT_TRUE(target) << "das Fenster ohne _NET_WM_PID zählte nicht als Fenster";
  EXPECT_EQ(target->hwnd, window.id());
  EXPECT_EQ(target->exe, "zarvo_tests_x11");
  EXPECT_FALSE(target->elevated);
  const auto inserted = insert_into(*target, "abc");
  ASSERT_TRUE(inserted) << inserted.error().message();
  EXPECT_EQ(inserted->ziel, "zarvo_tests_x11");
  std::string arrived;
  EXPECT_TRUE(testing::eventually([&] {
    // typed() hands out what is new since its last call, so the pieces have to be joined: "a" and
    // then "bc" still make "abc".
    arrived += window.typed();
    return arrived == "abc";
  })) << arrived;
}

TEST_F(RealInsertion, PasteArrivesAndAPngOnTheClipboardComesBackByteForByte) {
  testing::Child entry({testing::gtk_entry_program(), "Einfügeziel"});
  const auto target = testing::wait_for_active("Einfügeziel");
  ASSERT_TRUE(target);
  const std::string dir = ::testing::TempDir();
  const auto png = testing::fake_png(300 * 1024);
  // The image, 307,200 bytes, has to be on the clipboard before the paste, or there would be
  // nothing to bring back.
  ASSERT_TRUE(testing::copy_with_xclip(png, dir + "/vorher.png"));
  const auto pasted = insert_into(*target, kText);
  ASSERT_TRUE(pasted) << pasted.error().message();
  EXPECT_EQ(pasted->verfahren, InputMethod::clipboard);
  EXPECT_FALSE(pasted->content_lost);
  EXPECT_EQ(entry.finish(), kText);
  // The clipboard is read into a second file, so the bytes compared come from after the paste and
  // not from the file that filled it.
  EXPECT_EQ(testing::clipboard_png_from_xclip(dir + "/nachher.png"), png);
}

}  // namespace
}  // namespace zarvo::input
