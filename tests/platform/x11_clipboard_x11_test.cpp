// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include "input/clipboard.hpp"
#include "platform/linux/x11_clipboard.hpp"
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

}  // namespace
}  // namespace zarvo::platform
