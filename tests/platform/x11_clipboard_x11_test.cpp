// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include "input/clipboard.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/x11_desktop.hpp"

namespace zarvo::platform {
namespace {

// Exercises the X11 clipboard with other clients on the same server: xclip copies and fetches in
// processes of its own, and a client that never replies plays a hung owner. The content goes
// through save_clipboard, put_clipboard_text and restore_clipboard, while change_count and
// requests show what other programs did. A selection has one owner at a time for the whole server,
// so each test first brings about the ownership it needs.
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

  // Takes the selection away from xclip, which ends once it has lost it. What is restored below
  // can therefore come only from the snapshot.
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
  // News of the new owner arrives asynchronously, so this polls for about 2 s (200 times 10 ms) at
  // most.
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
  ASSERT_TRUE(input::put_clipboard_text(**clipboard, waits, "Grüße €", input::Passing::yes));
  const auto before = (*clipboard)->requests();
  const std::string targets = testing::run_output("xclip -selection clipboard -o -t TARGETS");
  EXPECT_NE(targets.find("x-kde-passwordManagerHint"), std::string::npos) << targets;
  EXPECT_EQ(testing::run_output("xclip -selection clipboard -o -t x-kde-passwordManagerHint"), "secret");
  const auto asked = (*clipboard)->requests();
  // Two xclip calls, for the list and for the hint, make at least two requests; other programs may
  // add more.
  EXPECT_GE(asked.any, before.any + 2);
  EXPECT_EQ(asked.text, before.text) << "the list of formats and the hint are not the text";
  // In Latin-1 ü is FC and ß is DF, while € has no code and becomes "?". The literal is split
  // because the "e" would otherwise be read as a further hex digit of \xDF.
  EXPECT_EQ(testing::run_output("xclip -selection clipboard -o -t STRING"),
            "Gr\xFC\xDF"
            "e ?");
  EXPECT_EQ((*clipboard)->requests().text, before.text + 1);

  // The user's own content, put back, carries no hint.
  ASSERT_TRUE(input::put_clipboard_text(**clipboard, waits, "eigener Text"));
  EXPECT_EQ(testing::run_output("xclip -selection clipboard -o -t TARGETS").find("x-kde-passwordManagerHint"),
            std::string::npos);
}

// An owner that holds the clipboard and never answers (a hung program).
class SilentOwner {
 public:
  SilentOwner() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), window_, CurrentTime);
    // The ownership must have reached the server before the clipboard asks over its own
    // connection. Requests then wait unread, as nothing here handles events.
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
  // Must live until the snapshot is taken: closing its connection destroys the window and gives up
  // the selection.
  const SilentOwner owner;
  const auto snapshot = input::save_clipboard(**clipboard, input::real_waits());
  EXPECT_TRUE(snapshot.content_lost);
  EXPECT_FALSE(snapshot.text);
}

}  // namespace
}  // namespace zarvo::platform
