// The whole insertion over the program's Wayland parts, into a
// Wayland-native GTK text field in a headless sway: typed, pasted with the
// user's clipboard put back only after the target fetched, refused when the
// window changed, and reported as not inserted when nothing fetched it.

#include <gtest/gtest.h>

#include "input/auswahl.hpp"
#include "input/insertion.hpp"
#include "input/send_input.hpp"
#include "input/typing.hpp"
#include "platform/virtual_keys.hpp"
#include "platform/wayland_desktop.hpp"

namespace zarvo::input {
namespace {

using testing::WaylandEntry;
using testing::wl_paste;

const std::string kText = "Grüße, Straße – 😀 ok";

class WaylandInsertion : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(parts.ready()); }
  // The window in front as a dictation's start captures it.
  std::optional<core::TargetWindow> start_target(const WaylandEntry& entry) {
    if (!entry.in_front(*parts.windows)) return std::nullopt;
    return capture_target(*parts.windows);
  }
  testing::WaylandParts parts;
  core::InputSettings options;
  testing::TempDir folder;
};

TEST_F(WaylandInsertion, PastedTextArrivesAndTheUsersClipboardComesBackAfterTheFetch) {
  const testing::WlCopy other("text/plain;charset=utf-8", "Vorher im Clipboard", folder.path() / "vorher");
  ASSERT_TRUE(other.owns());
  const WaylandEntry entry("Wayland-Einfügeziel");
  const auto target = start_target(entry);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->exe, "zarvo_gtk_entry");
  EXPECT_FALSE(target->elevated);
  const auto fetched_before = parts.clipboard->requests().text;
  const auto pasted = insertion_task(parts.insertion(), real_waits(), kText, options, target);
  ASSERT_TRUE(pasted) << pasted.error().message();
  EXPECT_EQ(pasted->verfahren, InputMethod::clipboard);
  EXPECT_EQ(pasted->ziel, "zarvo_gtk_entry");
  EXPECT_FALSE(pasted->content_lost);
  EXPECT_GT(parts.clipboard->requests().text, fetched_before);
  EXPECT_TRUE(entry.shows(kText)) << entry.text();
  EXPECT_EQ(wl_paste(), "Vorher im Clipboard");
}

TEST_F(WaylandInsertion, TypedTextArrivesAndTheClipboardIsNotTouched) {
  const testing::WlCopy other("text/plain;charset=utf-8", "bleibt", folder.path() / "bleibt");
  ASSERT_TRUE(other.owns());
  const auto changes = parts.clipboard->change_count();
  options.method = InputMethod::typing;
  const WaylandEntry entry("Wayland-Tippen", true);
  const auto target = start_target(entry);
  ASSERT_TRUE(target);
  const auto typed = insertion_task(parts.insertion(), real_waits(), kText + "\nZweite Zeile", options, target);
  ASSERT_TRUE(typed) << typed.error().message();
  EXPECT_TRUE(entry.shows(kText + "\nZweite Zeile")) << entry.text();
  EXPECT_EQ(parts.clipboard->change_count(), changes);
  EXPECT_EQ(wl_paste(), "bleibt");
}

TEST_F(WaylandInsertion, AnotherWindowInFrontKeepsTheTextOnTheClipboard) {
  const testing::WlCopy other("text/plain;charset=utf-8", "alt", folder.path() / "alt");
  ASSERT_TRUE(other.owns());
  const WaylandEntry first("Wayland-Erstes");
  const auto target = start_target(first);
  ASSERT_TRUE(target);
  const WaylandEntry second("Wayland-Zweites");
  ASSERT_TRUE(second.in_front(*parts.windows));
  const auto refused = insertion_task(parts.insertion(), real_waits(), kText, options, target);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::target_changed);
  EXPECT_TRUE(refused.error().text_in_clipboard());
  EXPECT_EQ(wl_paste(), kText);
  EXPECT_EQ(second.text(), "");
}

// The edit key's fetch: a synthetic Ctrl+C copies the selection through the
// target, and the user's clipboard is back afterwards.
TEST_F(WaylandInsertion, TheSelectionIsCopiedFromTheTargetAndTheClipboardPutBack) {
  const testing::WlCopy other("text/plain;charset=utf-8", "Nutzerinhalt", folder.path() / "nutzer");
  ASSERT_TRUE(other.owns());
  const WaylandEntry entry("Wayland-Auswahl");
  const auto target = start_target(entry);
  ASSERT_TRUE(target);
  ASSERT_TRUE(type_text(*parts.keys, kText).has_value());
  ASSERT_TRUE(entry.shows(kText));
  const platform::KeyInput select_all[] = {platform::key_down(platform::kVkControl), platform::key_down(0x41),
                                           platform::key_up(0x41), platform::key_up(platform::kVkControl)};
  ASSERT_TRUE(send_inputs(*parts.keys, select_all).has_value());
  const auto fetched = fetch_selection(parts.insertion(), real_waits(), *target);
  ASSERT_TRUE(fetched) << fetched.error().message();
  EXPECT_EQ(fetched->auswahl, kText);
  EXPECT_EQ(wl_paste(), "Nutzerinhalt");
}

// A compositor without the toplevel list and no window to take the keys:
// the paste goes nowhere, so the insertion says it was not inserted and the
// user's own clipboard comes back.
TEST_F(WaylandInsertion, APasteThatNoWindowFetchesIsNotInsertedAndTheUsersClipboardComesBack) {
  const testing::WlCopy other("text/plain;charset=utf-8", "alt", folder.path() / "alt");
  ASSERT_TRUE(other.owns());
  ASSERT_TRUE(testing::eventually([&] { return !parts.windows->foreground(); })) << "ein Fenster ist noch vorn";
  auto unknown = std::make_shared<platform::UnknownWindows>();
  auto insertion = parts.insertion();
  insertion.windows = unknown;
  insertion.activation = unknown;
  insertion.round_trip = unknown;
  const auto start = capture_target(*unknown);
  ASSERT_TRUE(start);
  const auto pasted = insertion_task(insertion, real_waits(), kText, options, start);
  ASSERT_FALSE(pasted);
  EXPECT_EQ(pasted.error().kind(), ErrorKind::text_injection_failed);
  EXPECT_EQ(pasted.error().unfetched_clipboard(), UnfetchedClipboard::content_back);
  EXPECT_TRUE(testing::eventually([&] { return wl_paste() == "alt"; }));
}

}  // namespace
}  // namespace zarvo::input
