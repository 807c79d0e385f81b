// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <algorithm>

#include "input/insertion.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/linux/x11_key_input.hpp"
#include "platform/linux/x11_modifier_state.hpp"
#include "platform/linux/x11_window_round_trip.hpp"
#include "platform/x11_desktop.hpp"

namespace zarvo::input {
namespace {

const std::string kText = "Grüße ÄÖÜ ß € … 😀";

class RealDesktop {
 public:
  RealDesktop() {
    auto windows = platform::X11ForegroundWindow::open();
    auto round_trip = platform::X11WindowRoundTrip::open();
    auto clipboard = platform::X11Clipboard::open_desktop();
    auto keys = platform::X11KeyInputSender::open();
    auto held = platform::X11ModifierState::open();
    if (!windows || !round_trip || !clipboard || !keys || !held) return;
    windows_ = std::move(*windows);
    round_trip_ = std::move(*round_trip);
    clipboard_ = std::move(*clipboard);
    keys_ = std::move(*keys);
    held_ = std::move(*held);
    desktop_.emplace(InsertionDesktop{*windows_, *round_trip_, *clipboard_, *keys_, *held_, real_waits()});
  }
  bool ready() const { return desktop_.has_value(); }
  InsertionDesktop& desktop() { return *desktop_; }
  platform::X11ForegroundWindow& windows() { return *windows_; }
  platform::X11WindowRoundTrip& round_trip() { return *round_trip_; }

 private:
  std::unique_ptr<platform::X11ForegroundWindow> windows_;
  std::unique_ptr<platform::X11WindowRoundTrip> round_trip_;
  std::unique_ptr<platform::X11Clipboard> clipboard_;
  std::unique_ptr<platform::X11KeyInputSender> keys_;
  std::unique_ptr<platform::X11ModifierState> held_;
  std::optional<InsertionDesktop> desktop_;
};

class RealInsertion : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::require_x_server();
    ASSERT_TRUE(real.ready()) << "X-Verbindungen liessen sich nicht öffnen";
  }
  Result<InsertionOutcome> insert_into(const core::TargetWindow& target, const std::string& text) {
    return insertion_task(real.desktop(), text, options, target);
  }
  RealDesktop real;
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
  ASSERT_TRUE(real.round_trip().answers(target->hwnd, std::chrono::seconds(2)));
  EXPECT_EQ(view.finish(), kText + "\n" + kText);
}

// xterm has no paste key: a Ctrl+V reached it as a control character and
// inserted nothing, so the default method types into it.
TEST_F(RealInsertion, TextAndNewlineArriveExactlyInXtermWithTheDefaultMethod) {
  ASSERT_EQ(options.method, InputMethod::clipboard);
  const std::string out = ::testing::TempDir() + "/xterm-eingabe.txt";
  std::filesystem::remove(out);
  testing::Child xterm({"xterm", "-u8", "-T", "Terminalziel", "-e", "sh", "-c", "head -n 1 > " + out});
  const auto target = testing::wait_for_active("Terminalziel", "xterm");
  ASSERT_TRUE(target) << "xterm kam nicht nach vorn";
  const auto inserted = insert_into(*target, kText + "\n");
  ASSERT_TRUE(inserted) << inserted.error().message();
  EXPECT_EQ(inserted->verfahren, InputMethod::typing);
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }));
  std::ifstream in(out, std::ios::binary);
  const std::string received((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(received, kText + "\n");
}

// A bare X client that, like many older toolkits, does not name its process
// in _NET_WM_PID.
class WindowWithoutPid {
 public:
  explicit WindowWithoutPid(const std::string& title) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 100, 0, 0, 0xFFFFFF);
    XStoreName(display_, window_, title.c_str());
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display_, window_, &hints);
    XSelectInput(display_, window_, KeyPressMask);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  WindowWithoutPid(const WindowWithoutPid&) = delete;
  WindowWithoutPid& operator=(const WindowWithoutPid&) = delete;
  ~WindowWithoutPid() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ready() const { return display_ != nullptr; }
  platform::WindowId id() const { return window_; }
  // The characters of the key presses that arrived since the last call.
  std::string typed() {
    std::string text;
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != KeyPress) continue;
      char buffer[8];
      KeySym keysym = 0;
      const int length = XLookupString(&event.xkey, buffer, sizeof(buffer), &keysym, nullptr);
      text.append(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    return text;
  }

 private:
  Display* display_;
  Window window_ = 0;
};

TEST_F(RealInsertion, AWindowThatDoesNotNameItsProcessIsATargetAndGetsTheText) {
  options.method = InputMethod::typing;
  WindowWithoutPid window("Ohne Prozessangabe");
  ASSERT_TRUE(window.ready());
  const auto target = testing::wait_for_active("Ohne Prozessangabe");
  ASSERT_TRUE(target) << "das Fenster ohne _NET_WM_PID zählte nicht als Fenster";
  EXPECT_EQ(target->hwnd, window.id());
  EXPECT_EQ(target->exe, "");
  EXPECT_FALSE(target->elevated);
  const auto inserted = insert_into(*target, "abc");
  ASSERT_TRUE(inserted) << inserted.error().message();
  EXPECT_EQ(inserted->ziel, "");
  std::string arrived;
  EXPECT_TRUE(testing::eventually([&] {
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
  ASSERT_TRUE(testing::copy_with_xclip(png, dir + "/vorher.png"));
  const auto pasted = insert_into(*target, kText);
  ASSERT_TRUE(pasted) << pasted.error().message();
  EXPECT_EQ(pasted->verfahren, InputMethod::clipboard);
  EXPECT_FALSE(pasted->content_lost);
  EXPECT_EQ(entry.finish(), kText);
  EXPECT_EQ(testing::clipboard_png_from_xclip(dir + "/nachher.png"), png);
}

}  // namespace
}  // namespace zarvo::input
