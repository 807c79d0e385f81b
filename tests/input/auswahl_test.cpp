/*
 * Runs fetch_selection against fake parts and checks what it returns, what it sends and what it
 * leaves on the clipboard. A test first says through copies() what the target puts on the
 * clipboard. The Ctrl+C that fetch_selection sends then sets off that reaction, and the copy is
 * read and replaced by the user's own content. The refusal tests look for the opposite: no key
 * batch and no opening of the clipboard. All waiting goes by the fake clock, so elapsed times can
 * be compared exactly.
 */
#include "input/auswahl.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "input/insertion_fixture.hpp"
#include "input/target.hpp"

namespace zarvo::input {
namespace {

using platform::fake::ClipboardContent;
using namespace std::chrono_literals;

// An image without text cannot be mistaken for a copied selection, and a restore that handled text
// alone would lose it.
const ClipboardContent kUserImage{std::nullopt, {{"image/png", {1, 2, 3}}}};

class FetchSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.clipboard.set_content(kUserImage);
    // The 5 is the window's id, by which a test can make this window hang.
    target = core::TargetWindow{"gedit", "Titel", "Gedit", 5, false};
  }
  // The target program copies this when it gets Ctrl+C.
  void copies(std::optional<ClipboardContent> content) {
    // The content is captured by value because the reaction runs long after copies() has returned.
    // Without content the keys go out and the clipboard stays as it was, like a target with
    // nothing selected.
    fake.keys.on_send = [this, content](std::span<const platform::KeyInput>) {
      if (content) fake.clipboard.set_content(*content);
    };
  }
  // Gives the selection or, on failure, the error's code, so that one comparison covers both
  // outcomes.
  std::string copied_text(std::string text) {
    copies(ClipboardContent{std::move(text), {}});
    auto result = fetch_selection(fake.parts(), fake.waits(), target);
    return result ? result->auswahl : std::string(result.error().code());
  }

  testing::FakeInsertionParts fake;
  core::TargetWindow target;
  log::LogCapture logs;
};

TEST_F(FetchSelectionTest, CopiesTheSelectionExactlyAndPutsTheClipboardBack) {
  // Mixed line endings, leading blanks and a trailing blank must all survive: nothing is trimmed
  // or normalised.
  copies(ClipboardContent{"erste Zeile\r\n  zweite Zeile \n", {}});
  const auto result = fetch_selection(fake.parts(), fake.waits(), target);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->auswahl, "erste Zeile\r\n  zweite Zeile \n");
  EXPECT_EQ(result->target, target);
  EXPECT_FALSE(result->anweisung);
  EXPECT_EQ(fake.clipboard.content(), kUserImage);
  // One single batch, with Ctrl (0x11) held around C (0x43) and released last.
  EXPECT_EQ(fake.batches(),
            (std::vector<std::vector<platform::KeyInput>>{
                {platform::key_down(0x11), platform::key_down(0x43), platform::key_up(0x43), platform::key_up(0x11)}}));
  EXPECT_EQ(fake.windows.round_trips().front().second, 300ms);
}

TEST_F(FetchSelectionTest, NothingCopiedIsNoSelectionAfter300Ms) {
  copies(std::nullopt);
  // A hung window lets the round trip run into its limit.
  fake.windows.set_hung(5);
  const auto result = fetch_selection(fake.parts(), fake.waits(), target);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::keine_auswahl);
  // The unanswered round trip takes 300 ms, and another 300 ms pass waiting for a copy that does
  // not come, 600 ms together.
  EXPECT_EQ(fake.clock.now().time_since_epoch(), 600ms);
  EXPECT_EQ(fake.clipboard.content(), kUserImage);
}

TEST_F(FetchSelectionTest, SelectionLimits) {
  // Exactly 20,000 characters still pass, so the limit is inclusive.
  EXPECT_EQ(copied_text(std::string(20'000, 'x')).size(), 20'000u);
  EXPECT_EQ(copied_text("   \n\t"), "keine_auswahl");
  // The limit counts characters, not storage: 20,000 of these emoji are 80,000 bytes in UTF-8 and
  // 40,000 units in UTF-16, and they are accepted.
  std::string emoji;
  for (int i = 0; i < 20'000; ++i) emoji += "😀";
  EXPECT_EQ(copied_text(emoji), emoji);
  copies(ClipboardContent{std::string(20'001, 'x'), {}});
  const auto too_long = fetch_selection(fake.parts(), fake.waits(), target);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().kind(), ErrorKind::auswahl_zu_lang);
  // The error carries the measured length first and the limit second.
  EXPECT_EQ(too_long.error().first_number(), 20'001u);
  EXPECT_EQ(too_long.error().second_number(), 20'000u);
  EXPECT_EQ(fake.clipboard.content(), kUserImage);
}

TEST_F(FetchSelectionTest, CopiedImageWithoutTextIsNoSelection) {
  // The clipboard does change here, yet without text there is no selection, and the user's image
  // must replace the copied one.
  copies(ClipboardContent{std::nullopt, {{"image/png", {9}}}});
  const auto result = fetch_selection(fake.parts(), fake.waits(), target);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::keine_auswahl);
  EXPECT_EQ(fake.clipboard.content(), kUserImage);
}

TEST_F(FetchSelectionTest, TerminalsAndElevatedTargetsAreRefusedBeforeAnythingIsSent) {
  // The Linux emulators as /proc/PID/exe names them: a Ctrl+C there would
  // interrupt the program running in the terminal.
  for (const char* program : {"C:\\Windows\\windowsterminal.exe", "C:\\POWERSHELL.EXE", "/usr/bin/xterm",
                              "/usr/libexec/gnome-terminal-server", "/usr/bin/kitty", "/usr/bin/wezterm-gui",
                              "/usr/bin/st", "/usr/bin/XFCE4-Terminal"}) {
    // The class stays "Gedit" throughout this loop, so the program name alone must cause the
    // refusal, whatever its case, folder or ending.
    target.exe = exe_name_from_path(program);
    const auto result = fetch_selection(fake.parts(), fake.waits(), target);
    ASSERT_FALSE(result) << program;
    EXPECT_EQ(result.error().kind(), ErrorKind::bearbeiten_im_terminal) << program;
  }
  // An interpreter's name says nothing about a terminal, so in this loop the window class has to
  // decide.
  target.exe = "python3.11";
  for (const char* window_class : {"Terminator", "guake", "org.gnome.Ptyxis"}) {
    target.class_name = window_class;
    EXPECT_EQ(fetch_selection(fake.parts(), fake.waits(), target).error().kind(), ErrorKind::bearbeiten_im_terminal)
        << window_class;
  }
  target.class_name = "Neuterm";
  // Neither name is known now; the flag that the window runs a terminal is enough by itself.
  target.runs_terminal = true;
  EXPECT_EQ(fetch_selection(fake.parts(), fake.waits(), target).error().kind(), ErrorKind::bearbeiten_im_terminal);
  // The terminal grounds are taken back first, otherwise the elevated target could be refused for
  // the wrong reason.
  target.runs_terminal = false;
  target.class_name = "Gedit";
  target.exe = "gedit";
  target.elevated = true;
  EXPECT_EQ(fetch_selection(fake.parts(), fake.waits(), target).error().kind(), ErrorKind::target_elevated);
  EXPECT_TRUE(fake.batches().empty());
  EXPECT_EQ(fake.clipboard.opens(), 0);
}

// A Wayland desktop without a window list (GNOME, KDE) cannot tell a
// terminal, and one without the clipboard protocol cannot give the copy
// back: the edit key is refused with that limit before any Ctrl+C goes out.
TEST_F(FetchSelectionTest, ADesktopThatCannotTellTheWindowOrReadTheCopyRefusesBeforeAnythingIsSent) {
  copies(ClipboardContent{"markiert", {}});
  struct Case {
    platform::InsertionAbilities abilities;
    const char* named_limit;
  };
  // The second row lacks both abilities and still names the window list, so that limit is reported
  // ahead of the clipboard.
  for (const auto& [abilities, named_limit] :
       {Case{{.paste = true, .window_list = false}, "Fenster im Vordergrund nicht"},
        Case{{.paste = false, .window_list = false}, "Fenster im Vordergrund nicht"},
        Case{{.paste = false, .window_list = true}, "Zwischenablage"}}) {
    fake.abilities = abilities;
    const auto result = fetch_selection(fake.parts(), fake.waits(), target);
    ASSERT_FALSE(result) << named_limit;
    EXPECT_EQ(result.error().kind(), ErrorKind::bearbeiten_nicht_moeglich);
    EXPECT_TRUE(result.error().message().starts_with("Bearbeiten geht in dieser Sitzung nicht: "));
    EXPECT_NE(result.error().message().find(named_limit), std::string::npos) << result.error().message();
  }
  EXPECT_TRUE(fake.batches().empty());
  EXPECT_EQ(fake.clipboard.opens(), 0);
  // With the default abilities the same target and the same copy succeed, which ties the refusals
  // above to the abilities alone.
  fake.abilities = {};
  EXPECT_EQ(fetch_selection(fake.parts(), fake.waits(), target)->auswahl, "markiert");
}

// The accessibility bus names only the programs that speak to it: a window
// it leaves nameless may be a terminal, so Ctrl+C does not go there blindly.
TEST_F(FetchSelectionTest, AWindowNobodyCanNameRefusesBeforeAnythingIsSent) {
  copies(ClipboardContent{"markiert", {}});
  const auto result = fetch_selection(fake.parts(), fake.waits(), core::TargetWindow{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::bearbeiten_nicht_moeglich);
  EXPECT_NE(result.error().message().find("gibt sich Zarvo Dedev nicht zu erkennen"), std::string::npos);
  EXPECT_TRUE(fake.batches().empty());
  // A missing program name is no obstacle as long as the window class is known.
  EXPECT_EQ(fetch_selection(fake.parts(), fake.waits(), core::TargetWindow{"", "Titel", "Gedit", 5, false})->auswahl,
            "markiert");
}

TEST_F(FetchSelectionTest, RefusedCtrlCEndsTheFetchWithoutTouchingTheClipboard) {
  // Only one of the four key events is accepted, so the copy counts as not sent.
  fake.keys.recorder.accept_at_most(1);
  const auto result = fetch_selection(fake.parts(), fake.waits(), target);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::text_injection_failed);
  EXPECT_EQ(fake.clipboard.content(), kUserImage);
}

}  // namespace
}  // namespace zarvo::input
