// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include "input/clipboard.hpp"
#include "platform/x11/x11_clipboard.hpp"
#include "platform/x11/x11_selection_owner.hpp"
#include "platform/x11_desktop.hpp"

namespace zarvo::platform {
namespace {

TEST(X11Clipboard, PasteRoundTripGivesAnotherProgramsPngBackByteForByte) {
  testing::require_x_server();
  const std::string dir = ::testing::TempDir();
  const Bytes png = testing::fake_png(600 * 1024);
  ASSERT_TRUE(testing::copy_with_xclip(png, dir + "/bild.png"));
  auto clipboard = X11Clipboard::open_desktop();
  ASSERT_TRUE(clipboard);
  const auto waits = input::real_waits();

  const auto snapshot = input::save_clipboard(**clipboard, waits);
  EXPECT_FALSE(snapshot.content_lost);
  ASSERT_EQ(snapshot.formats.size(), 1u);
  EXPECT_EQ(snapshot.formats[0].first, "image/png");
  EXPECT_EQ(snapshot.formats[0].second, png);

  ASSERT_TRUE(input::put_clipboard_text(**clipboard, waits, "Grüße 😀"));
  EXPECT_EQ(testing::run_output("xclip -selection clipboard -o -t UTF8_STRING"), "Grüße 😀");

  ASSERT_TRUE(input::restore_clipboard(**clipboard, waits, snapshot));
  EXPECT_EQ(testing::clipboard_png_from_xclip(dir + "/zurueck.png"), png);
}

TEST(X11Clipboard, ChangeCounterMovesWhenAnotherProgramCopies) {
  testing::require_x_server();
  auto clipboard = X11Clipboard::open_desktop();
  ASSERT_TRUE(clipboard);
  const auto before = (*clipboard)->change_count();
  ASSERT_EQ(std::system("printf 'kopiert' | xclip -selection clipboard -i >/dev/null 2>&1"), 0);
  for (int i = 0; i < 200 && (*clipboard)->change_count() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE((*clipboard)->change_count(), before);
  ASSERT_TRUE((*clipboard)->open());
  EXPECT_EQ((*clipboard)->text(), "kopiert");
  (*clipboard)->close();
}

// What the paste waits for: another program asking for the text.
TEST(X11Clipboard, APassingTextIsServedWithItsHintAsLatin1UnderStringAndItsFetchesAreCounted) {
  testing::require_x_server();
  auto clipboard = X11Clipboard::open_desktop();
  ASSERT_TRUE(clipboard);
  const auto waits = input::real_waits();
  // Two-byte characters above Latin-1 (Ł, ź, ж) as well as three-byte ones
  // become one '?' each.
  ASSERT_TRUE(input::put_clipboard_text(**clipboard, waits, "Grüße € Łódź ж", input::Passing::yes));
  const auto before = (*clipboard)->requests();
  const std::string targets = testing::run_output("xclip -selection clipboard -o -t TARGETS");
  EXPECT_NE(targets.find("x-kde-passwordManagerHint"), std::string::npos) << targets;
  EXPECT_EQ(testing::run_output("xclip -selection clipboard -o -t x-kde-passwordManagerHint"), "secret");
  const auto asked = (*clipboard)->requests();
  EXPECT_GE(asked.any, before.any + 2);
  EXPECT_EQ(asked.text, before.text) << "the list of formats and the hint are not the text";
  EXPECT_EQ(testing::run_output("xclip -selection clipboard -o -t STRING"),
            "Gr\xFC\xDF"
            "e ? ?\xF3"
            "d? ?");
  EXPECT_EQ((*clipboard)->requests().text, before.text + 1);
  // A fetch by this program itself (a paste that went into its own edit
  // window) is not a target taking the text.
  ASSERT_TRUE((*clipboard)->open());
  EXPECT_EQ((*clipboard)->text(), "Grüße € Łódź ж");
  (*clipboard)->close();
  EXPECT_EQ((*clipboard)->requests().text, before.text + 1);

  // The user's own content, put back, carries no hint.
  ASSERT_TRUE(input::put_clipboard_text(**clipboard, waits, "eigener Text"));
  EXPECT_EQ(testing::run_output("xclip -selection clipboard -o -t TARGETS").find("x-kde-passwordManagerHint"),
            std::string::npos);
}

// A copy the selection fetch waits for must not be mistaken for our own
// change of owner a moment before.
TEST(X11Clipboard, ChangeCounterHasMovedWhenOurOwnContentIsOut) {
  testing::require_x_server();
  auto clipboard = X11Clipboard::open_desktop();
  ASSERT_TRUE(clipboard);
  const auto waits = input::real_waits();
  std::uint64_t after = 0;
  for (const char* text : {"eins", "zwei", "drei"}) {
    const auto before = (*clipboard)->change_count();
    ASSERT_TRUE(input::put_clipboard_text(**clipboard, waits, text));
    after = (*clipboard)->change_count();
    EXPECT_GT(after, before) << text;
  }
  // Nothing of ours is still on its way to the counter.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ((*clipboard)->change_count(), after);
}

// A program that starts reading a large content in increments and then
// stops asking for more.
class StalledReader {
 public:
  explicit StalledReader(const char* selection) : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    XConvertSelection(display_, XInternAtom(display_, selection, False), XInternAtom(display_, "image/png", False),
                      XInternAtom(display_, "ZARVO_HALB", False), window_, CurrentTime);
    XFlush(display_);
  }
  StalledReader(const StalledReader&) = delete;
  StalledReader& operator=(const StalledReader&) = delete;
  ~StalledReader() { XCloseDisplay(display_); }

  // The owner's answer announced a transfer in increments.
  bool announced_increments() {
    for (int i = 0; i < 500; ++i) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionNotify) return type_of_answer() == XInternAtom(display_, "INCR", False);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  Atom type_of_answer() {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window_, XInternAtom(display_, "ZARVO_HALB", False), 0, 16, False, AnyPropertyType,
                       &type, &format, &items, &after, &data);
    if (data != nullptr) XFree(data);
    return type;
  }

  Display* display_;
  Window window_ = 0;
};

TEST(X11SelectionOwner, ATransferWhoseReaderStopsIsDropped) {
  testing::require_x_server();
  constexpr const char* kSelection = "ZARVO_TEST_AUSWAHL";
  auto owner = X11SelectionOwner::open(kSelection, std::chrono::milliseconds(300));
  ASSERT_TRUE(owner);
  SelectionContent content;
  content.formats.emplace_back("image/png", testing::fake_png(1024 * 1024));
  (*owner)->own(std::move(content));
  StalledReader reader(kSelection);
  ASSERT_TRUE(reader.announced_increments());
  EXPECT_EQ((*owner)->open_transfers(), 1u);
  EXPECT_TRUE(testing::eventually([&] { return (*owner)->open_transfers() == 0; }));
}

// An owner that holds the clipboard and never answers (a hung program).
class SilentOwner {
 public:
  SilentOwner() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), window_, CurrentTime);
    XSync(display_, False);
  }
  SilentOwner(const SilentOwner&) = delete;
  SilentOwner& operator=(const SilentOwner&) = delete;
  ~SilentOwner() { XCloseDisplay(display_); }

 private:
  Display* display_;
  Window window_ = 0;
};

TEST(X11Clipboard, AnOwnerThatNeverAnswersIsALostSnapshotNotAnEmptyOne) {
  testing::require_x_server();
  auto clipboard = X11Clipboard::open_desktop();
  ASSERT_TRUE(clipboard);
  const SilentOwner owner;
  const auto snapshot = input::save_clipboard(**clipboard, input::real_waits());
  EXPECT_TRUE(snapshot.content_lost);
  EXPECT_FALSE(snapshot.text);
}

}  // namespace
}  // namespace zarvo::platform
