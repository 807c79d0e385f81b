/*
 * Exercises saving, filling and restoring the clipboard on a fake one. save_clipboard takes text
 * and formats into a snapshot and marks it when content was lost; put_clipboard_text replaces the
 * content; restore_clipboard writes a snapshot back. Each of them has to open the clipboard first,
 * and another program may be holding it. The log lines are checked as well, since they name what
 * could not be kept.
 */
#include "input/clipboard.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "platform/fake/fake_clipboard.hpp"

namespace zarvo::input {
namespace {

using platform::Bytes;
using platform::fake::ClipboardContent;

class ClipboardTest : public ::testing::Test {
 protected:
  ManualClock clock;
  // Built from the clock, which therefore has to be declared above it: members are initialised in
  // that order.
  Waits waits = manual_waits(clock);
  platform::fake::FakeClipboard clipboard;
  log::LogCapture logs;
};

TEST_F(ClipboardTest, HeldTooLongGivesEmptySnapshotMarkedLost) {
  clipboard.set_content({"alt", {}});
  // Eight refused opens use up every try, while seven, tested further down, still leave one that
  // succeeds.
  clipboard.hold_for(8);
  const auto snapshot = save_clipboard(clipboard, waits);
  EXPECT_TRUE(snapshot.content_lost);
  EXPECT_FALSE(snapshot.text);
  EXPECT_EQ(clipboard.opens(), 8);
  // The pauses between the eight tries add up to 105 ms, which is 15 ms for each of the seven if
  // they are equal. No pause follows the last try.
  EXPECT_EQ(clock.now().time_since_epoch(), std::chrono::milliseconds(105));
  EXPECT_EQ(logs.with_message("Zwischenablage nicht lesbar, Inhalt wird nicht gesichert").size(), 1u);
}

// An owner that exists but does not say what it holds (a hung program) has
// content the program cannot keep: that is a loss, not an empty clipboard.
TEST_F(ClipboardTest, AnOwnerThatDoesNotAnswerIsALostSnapshot) {
  clipboard.set_content({"alt", {{"image/png", {1, 2}}}});
  clipboard.silent_owner();
  const auto snapshot = save_clipboard(clipboard, waits);
  EXPECT_TRUE(snapshot.content_lost);
  EXPECT_FALSE(snapshot.text);
  EXPECT_TRUE(snapshot.formats.empty());
  EXPECT_EQ(logs.with_message("Die Zwischenablage antwortet nicht, Inhalt wird nicht gesichert").size(), 1u);
}

TEST_F(ClipboardTest, ASnapshotCopiesNoMoreThanItsLimitsAndNamesWhatItLeftOut) {
  ClipboardContent many{"Text", {}};
  // The small formats fill the count limit exactly, so the two added after the loop are both too
  // many. The text does not count towards the limit and is saved besides.
  for (std::size_t i = 0; i < kMaxSavedFormats; ++i)
    many.formats.emplace_back("x-format/" + std::to_string(i), Bytes{1});
  many.formats.emplace_back("application/x-spaet", Bytes{2});
  many.formats.emplace_back("image/png", Bytes{3});
  clipboard.set_content(many);
  const auto snapshot = save_clipboard(clipboard, waits);
  EXPECT_EQ(snapshot.formats.size(), kMaxSavedFormats);
  EXPECT_EQ(snapshot.text, "Text");
  EXPECT_TRUE(snapshot.content_lost);  // the image was left out
  const auto partial = logs.with_message("Zwischenablage nur teilweise gesichert");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].field("ausgelassen")->value, "application/x-spaet, image/png");
  EXPECT_EQ(partial[0].field("grenze")->value, "Anzahl der Formate");
}

TEST_F(ClipboardTest, BriefHoldIsRiddenOut) {
  clipboard.set_content({"alt", {}});
  // The eighth try gets the clipboard, the last one before it would be given up.
  clipboard.hold_for(7);
  const auto snapshot = save_clipboard(clipboard, waits);
  EXPECT_FALSE(snapshot.content_lost);
  EXPECT_EQ(snapshot.text, "alt");
}

TEST_F(ClipboardTest, TextOnlyHasNoFormatsAndNoDebugLine) {
  clipboard.set_content({"nur Text", {}});
  const auto snapshot = save_clipboard(clipboard, waits);
  EXPECT_EQ(snapshot.text, "nur Text");
  EXPECT_TRUE(snapshot.formats.empty());
  EXPECT_FALSE(snapshot.content_lost);
  EXPECT_TRUE(logs.with_message("Zwischenablage gesichert").empty());
}

TEST_F(ClipboardTest, CopiedFileIsSavedAndRestoredInOrder) {
  // Three formats of 4, 4 and 1 bytes give the 9 bytes expected in the log line.
  const ClipboardContent file{std::nullopt,
                              {{"x-special/gnome-copied-files", {'c', 'o', 'p', 'y'}},
                               {"text/uri-list", {'f', 'i', 'l', 'e'}},
                               {"application/x-drop-effect", {1}}}};
  clipboard.set_content(file);
  const auto snapshot = save_clipboard(clipboard, waits);
  ASSERT_EQ(snapshot.formats.size(), 3u);
  const auto saved = logs.with_message("Zwischenablage gesichert");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].field("formate")->value, "3");
  EXPECT_EQ(saved[0].field("bytes")->value, "9");
  ASSERT_TRUE(put_clipboard_text(clipboard, waits, "Diktat"));
  // Putting text drops all earlier formats, so the comparison after the restore can only succeed
  // from the snapshot.
  EXPECT_EQ(clipboard.content(), (ClipboardContent{"Diktat", {}}));
  ASSERT_TRUE(restore_clipboard(clipboard, waits, snapshot));
  // The formats are compared as a sequence, so their order has to come back too.
  EXPECT_EQ(clipboard.content(), file);
}

TEST_F(ClipboardTest, OversizedOrEmptyFormatsAreNotSaved) {
  clipboard.set_content({std::nullopt, {{"image/bmp", {1}}, {"text/html", {1}}, {"image/png", {}}}});
  // The fake only claims the size, 200 MiB, while holding a single byte; no large buffer is
  // needed.
  clipboard.claim_size("image/bmp", 200u << 20);
  clipboard.claim_size("text/html", 200u << 20);
  const auto snapshot = save_clipboard(clipboard, waits);
  EXPECT_TRUE(snapshot.formats.empty());
  EXPECT_TRUE(snapshot.content_lost);
  const auto warnings = logs.with_message("Format liess sich nicht sichern");
  // All three formats are missing from the snapshot, but only the bitmap and the empty PNG are
  // warned about; the HTML is left out without this warning.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].field("format")->value, "image/bmp");
  EXPECT_EQ(warnings[1].field("format")->value, "image/png");
}

TEST_F(ClipboardTest, SizeCapIsInclusive) {
  clipboard.set_content({std::nullopt, {{"image/png", {1}}}});
  // A format of exactly the permitted size is still saved.
  clipboard.claim_size("image/png", kMaxSavedFormatBytes);
  EXPECT_EQ(save_clipboard(clipboard, waits).formats.size(), 1u);
}

TEST_F(ClipboardTest, RestoreGoesOnPastAFailedFormatAndReportsTheFirstError) {
  clipboard.set_content({"vorher", {{"image/png", {1}}, {"text/html", {2}}, {"image/bmp", {3}}}});
  const auto snapshot = save_clipboard(clipboard, waits);
  // Two of three formats fail. The bitmap after them must still be put back, and each failure gets
  // its own log line while the caller receives one error.
  clipboard.fail_put("image/png");
  clipboard.fail_put("text/html");
  const auto restored = restore_clipboard(clipboard, waits, snapshot);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().kind(), ErrorKind::clipboard);
  EXPECT_EQ(clipboard.content(), (ClipboardContent{"vorher", {{"image/bmp", {3}}}}));
  EXPECT_EQ(logs.with_message("Format liess sich nicht zurücklegen").size(), 2u);
}

TEST_F(ClipboardTest, EmptySnapshotLeavesTheClipboardEmpty) {
  clipboard.set_content({"alt", {{"image/png", {1}}}});
  // An empty snapshot means that the clipboard was empty, so restoring it clears the present
  // content instead of leaving it.
  ASSERT_TRUE(restore_clipboard(clipboard, waits, ClipboardSnapshot{}));
  EXPECT_EQ(clipboard.content(), ClipboardContent{});
}

TEST_F(ClipboardTest, EmptyTextIsPutAsEmptyText) {
  ASSERT_TRUE(put_clipboard_text(clipboard, waits, ""));
  // Empty text differs from no text: the comparison would fail if the clipboard held none.
  EXPECT_EQ(clipboard.content().text, "");
}

TEST_F(ClipboardTest, UnopenableClipboardFailsThePut) {
  clipboard.hold_for(8);
  const auto put = put_clipboard_text(clipboard, waits, "x");
  ASSERT_FALSE(put);
  EXPECT_EQ(put.error().kind(), ErrorKind::clipboard);
  // A put that never got the clipboard must not leave it open.
  EXPECT_FALSE(clipboard.is_open());
}

}  // namespace
}  // namespace zarvo::input
