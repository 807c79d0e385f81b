// The clipboard through wlroots' data-control protocol, against a real
// compositor and another program (wl-copy, wl-paste) on the other side.

#include <gtest/gtest.h>

#include "input/clipboard.hpp"
#include "platform/wayland_desktop.hpp"

namespace zarvo::platform {
namespace {

using testing::wl_paste;

class DataControlClipboardTest : public ::testing::Test {
 protected:
  // ready() looks at the keyboard, which WaylandParts assigns last, so true means the clipboard
  // pointer is set too. A fatal failure here keeps the test body from running and dereferencing
  // null.
  void SetUp() override { ASSERT_TRUE(parts.ready()); }
  testing::WaylandParts parts;
  input::Waits waits = input::real_waits();
  testing::TempDir folder;
};

// Larger than a pipe holds at once, so it travels in pieces both ways.
TEST_F(DataControlClipboardTest, AnImageOfAnotherProgramIsSavedAndPutBackAfterAPassingText) {
  const auto png = testing::fake_png(300'000);
  const std::string image(png.begin(), png.end());
  const testing::WlCopy other("image/png", image, folder.path() / "bild.png");
  ASSERT_TRUE(other.owns());
  // owns() only proves that wl-paste sees the image; this connection hears of the new owner on its
  // own, so it is waited for separately.
  ASSERT_TRUE(testing::eventually([&] { return parts.clipboard->formats() == std::vector<std::string>{"image/png"}; }));

  const auto snapshot = input::save_clipboard(*parts.clipboard, waits);
  EXPECT_FALSE(snapshot.content_lost);
  EXPECT_FALSE(snapshot.text.has_value());
  ASSERT_EQ(snapshot.formats.size(), 1u);
  EXPECT_EQ(snapshot.formats[0].first, "image/png");
  EXPECT_EQ(snapshot.formats[0].second, png);

  // Taken before the text goes out, so that the wl-paste read below must raise the text count.
  const auto before = parts.clipboard->requests();
  ASSERT_TRUE(input::put_clipboard_text(*parts.clipboard, waits, "Grüße – 😀", input::Passing::yes).has_value());
  EXPECT_EQ(wl_paste(), "Grüße – 😀");
  EXPECT_GT(parts.clipboard->requests().text, before.text);
  // Clipboard managers are told to leave the passing text out.
  EXPECT_NE(testing::run_output("wl-paste --list-types").find("x-kde-passwordManagerHint"), std::string::npos);

  ASSERT_TRUE(input::restore_clipboard(*parts.clipboard, waits, snapshot).has_value());
  EXPECT_EQ(wl_paste("image/png"), image);
  // The exact match shows that neither the passing text nor its hint is still offered.
  EXPECT_EQ(testing::run_output("wl-paste --list-types"), "image/png\n");
}

TEST_F(DataControlClipboardTest, AnotherProgramsTextIsReadAndAnEmptySnapshotLeavesTheClipboardEmpty) {
  const testing::WlCopy other("text/plain;charset=utf-8", "Vorher: Äpfel", folder.path() / "text");
  ASSERT_TRUE(other.owns());
  ASSERT_TRUE(testing::eventually([&] { return parts.clipboard->text() == "Vorher: Äpfel"; }));
  const auto snapshot = input::save_clipboard(*parts.clipboard, waits);
  EXPECT_EQ(snapshot.text, "Vorher: Äpfel");
  // Text travels in its own field and is not repeated among the formats.
  EXPECT_TRUE(snapshot.formats.empty());
  EXPECT_FALSE(snapshot.content_lost);

  const auto changes = parts.clipboard->change_count();
  // A default snapshot holds neither text nor formats; restoring it must actively clear what
  // wl-copy offered, which the change count shows.
  ASSERT_TRUE(input::restore_clipboard(*parts.clipboard, waits, input::ClipboardSnapshot{}).has_value());
  EXPECT_GT(parts.clipboard->change_count(), changes);
  // wl_paste appends a "." only when wl-paste succeeds, so nullopt means nothing was there to
  // read, while an empty text would come back as "".
  EXPECT_EQ(wl_paste(), std::nullopt);
  EXPECT_EQ(parts.clipboard->text(), std::nullopt);
  EXPECT_EQ(parts.clipboard->formats(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zarvo::platform
