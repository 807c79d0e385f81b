/*
 * Takes insertion_task through its decisions with fake windows, keys and clipboard. The target
 * noted at the start is compared with the window now in front. Then the text is pasted or typed,
 * the target is asked for an answer, and the user's clipboard is put back. Each failure has to say
 * what became of the text and of the old content, and report_insertion turns the result into log
 * lines and events. The tables run the same path for terminals, changed windows and a keyboard
 * focus that went elsewhere. Times are read from the manual clock.
 */
#include "input/insertion.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "base/log.hpp"
#include "input/insertion_fixture.hpp"
#include "support/recording_event_sink.hpp"

namespace zarvo::input {
namespace {

using platform::key_down;
using platform::key_up;
using platform::KeyInput;
using platform::fake::ClipboardContent;
using namespace std::chrono_literals;

// Ctrl (0x11) encloses V (0x56): it goes down first and comes up last. The tests compare the whole
// batch, so the order counts.
const std::vector<KeyInput> kCtrlV{key_down(0x11), key_down(0x56), key_up(0x56), key_up(0x11)};
// Carries no text, so it can come back only if formats are saved and restored as well.
const ClipboardContent kImage{std::nullopt, {{"image/png", {0x89, 'P', 'N', 'G'}}}};

class InsertionTest : public ::testing::Test {
 protected:
  // The start is captured while window 1 of gedit is in front. A test that wants a changed target
  // moves the foreground afterwards; one that wants another start captures again.
  void SetUp() override {
    fake.windows.set_foreground(testing::window_facts(1, "/usr/bin/gedit"));
    start = capture_target(fake.windows);
  }
  Result<InsertionOutcome> insert(const std::string& text) {
    return insertion_task(fake.parts(), fake.waits(), text, options, start);
  }

  testing::FakeInsertionParts fake;
  core::InputSettings options;
  std::optional<core::TargetWindow> start;
  log::LogCapture logs;
};

TEST_F(InsertionTest, BlankTextIsRefusedAndNothingSent) {
  // The last character is the ideographic space, so blank means more than the ASCII blanks.
  const auto result = insert(" \n\t\u3000");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::internal);
  EXPECT_EQ(result.error().detail(), "Es gibt nichts einzufügen.");
  EXPECT_TRUE(fake.batches().empty());
}

TEST_F(InsertionTest, NoForegroundWindowFails) {
  // A start target was captured, but with no window in front there is nowhere to send the text.
  // That is a failed insertion, not a changed target.
  fake.windows.set_foreground(std::nullopt);
  const auto result = insert("Hallo");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::text_injection_failed);
  EXPECT_EQ(logs.with_message("Kein Vordergrundfenster").size(), 1u);
}

TEST_F(InsertionTest, PasteSavesPastesWaitsAndRestores) {
  fake.clipboard.set_content(kImage);
  const auto result = insert("Hallo Welt");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ziel, "gedit");
  // Counts characters with the blank included: five, one and four.
  EXPECT_EQ(result->zeichen, 10u);
  EXPECT_EQ(result->verfahren, InputMethod::clipboard);
  EXPECT_FALSE(result->content_lost);
  EXPECT_EQ(fake.batches(), std::vector<std::vector<KeyInput>>{kCtrlV});
  // The target is asked once, with two seconds to answer, before the old content returns.
  EXPECT_EQ(fake.windows.round_trips(),
            (std::vector<std::pair<platform::WindowId, std::chrono::milliseconds>>{{1, 2000ms}}));
  EXPECT_EQ(fake.clipboard.content(), kImage);
  // The answered round trip costs no time on this clock, so the 120 ms are the insertion's own
  // waiting.
  EXPECT_EQ(fake.clock.now().time_since_epoch(), 120ms);
}

// xfce4-terminal fetched the text only after the old content was back and
// pasted that; a target that never fetches must not count as inserted, and
// must not cost the user what the clipboard held.
TEST_F(InsertionTest, APasteTheTargetNeverFetchedIsNotInsertedAndTheUsersImageComesBack) {
  fake.clipboard.set_content(kImage);
  // The target gets the paste keys but does not collect the text from the clipboard.
  fake.clipboard.fetching(false);
  const auto result = insert("Hallo Welt");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::text_injection_failed);
  EXPECT_EQ(result.error().unfetched_clipboard(), UnfetchedClipboard::content_back);
  EXPECT_EQ(result.error().message(),
            "gedit hat den Text nicht aus der Zwischenablage geholt. Er wurde deshalb nicht eingefügt.");
  EXPECT_EQ(result.error().hint(),
            "Deine Zwischenablage ist wieder, wie sie war. Der Text steht im Dashboard unter „Nicht eingefügt“.");
  EXPECT_EQ(fake.clipboard.content(), kImage);
  // The target is given at least five seconds to fetch before the old content comes back.
  EXPECT_GE(fake.clock.now().time_since_epoch(), 5000ms);
  EXPECT_EQ(logs.with_message("Das Zielfenster hat den Text nicht abgeholt").size(), 1u);
  testing::RecordingEventSink events;
  // A failed result names no program, and the log must not claim an insertion.
  EXPECT_EQ(report_insertion(events, result), std::nullopt);
  EXPECT_TRUE(logs.with_message("Text eingefügt").empty());
  EXPECT_EQ(logs.with_message("Nicht eingefügt").size(), 1u);
}

// Where the user's content cannot come back, the dictated text stays on the
// clipboard (or in the dashboard) and the error says what is gone.
TEST_F(InsertionTest, AnUnfetchedPasteSaysWhatBecameOfTheClipboard) {
  // Each row gives the clipboard before the paste, a fault to prepare, the restore option and the
  // fate the error has to report.
  struct Case {
    const char* name;
    ClipboardContent before;
    std::function<void(platform::fake::FakeClipboard&)> prepare;
    bool restore;
    UnfetchedClipboard expected;
    std::optional<ClipboardContent> after;  // absent: not compared
  };
  // Expected wherever the dictated text is what remains. With an empty clipboard there is nothing
  // to put back, so the text stays there too.
  const ClipboardContent kText{"Hallo Welt", {}};
  const auto nothing = [](platform::fake::FakeClipboard&) {};
  const std::vector<Case> cases = {
      {"empty clipboard", {}, nothing, true, UnfetchedClipboard::text_left, kText},
      {"users text",
       {"Vorher kopiert", {}},
       nothing,
       true,
       UnfetchedClipboard::content_back,
       ClipboardContent{"Vorher kopiert", {}}},
      {"restore off", kImage, nothing, false, UnfetchedClipboard::text_left, kText},
      {"image not saved", kImage, [](auto& c) { c.make_unreadable("image/png"); }, true,
       UnfetchedClipboard::content_lost, kText},
      {"image not put back", kImage, [](auto& c) { c.fail_put("image/png"); }, true, UnfetchedClipboard::content_lost,
       std::nullopt},
  };
  for (const auto& c : cases) {
    // New fakes for each row: a format made unreadable or a put set to fail would otherwise reach
    // into the next one.
    testing::FakeInsertionParts fresh;
    fresh.windows.set_foreground(testing::window_facts(1, "/usr/bin/gedit"));
    fresh.clipboard.set_content(c.before);
    fresh.clipboard.fetching(false);
    c.prepare(fresh.clipboard);
    options.restore_clipboard = c.restore;
    // Called directly because insert() would use the fixture's own fakes and start target.
    const auto result =
        insertion_task(fresh.parts(), fresh.waits(), "Hallo Welt", options, capture_target(fresh.windows));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().unfetched_clipboard(), c.expected) << c.name;
    if (c.after) {
      EXPECT_EQ(fresh.clipboard.content(), *c.after) << c.name;
    }
    // The sentence about the loss belongs to lost content alone, just as the promise that the text
    // is on the clipboard belongs to text_left alone.
    const bool lost = c.expected == UnfetchedClipboard::content_lost;
    EXPECT_EQ(result.error().message().ends_with("Was vorher in der Zwischenablage lag, ist verloren."), lost)
        << c.name;
    EXPECT_EQ(result.error().text_in_clipboard(), c.expected == UnfetchedClipboard::text_left) << c.name;
  }
}

// gnome-terminal ignores its paste key until it asked the new owner what it
// holds, so a terminal is given time to ask; other programs ask only after
// the key, and waiting for them would delay every paste.
TEST_F(InsertionTest, OnlyATerminalIsGivenTimeToAskForTheNewClipboardBeforeThePasteKey) {
  // Neither insertion gets its text fetched, so both wait the full time and their difference is
  // the terminal's extra wait.
  fake.clipboard.fetching(false);
  ASSERT_FALSE(insert("Hallo"));
  const auto editor = fake.clock.now().time_since_epoch();

  auto terminal = testing::window_facts(1, "/usr/libexec/gnome-terminal-server", false, "Gnome-terminal");
  // The window facts are not enough here: the fake is also told that this process holds a
  // terminal.
  fake.windows.set_terminal_process(terminal.process_id);
  fake.windows.set_foreground(terminal);
  start = capture_target(fake.windows);
  const auto before = fake.clock.now().time_since_epoch();
  ASSERT_FALSE(insert("Hallo"));
  // The clock runs on across both insertions. Taking off its earlier reading and the editor's
  // duration leaves the 150 ms given to the terminal alone.
  EXPECT_EQ(fake.clock.now().time_since_epoch() - before - editor, 150ms);
}

// Clipboard managers that honour the hint keep dictations out of their
// history; the user's own content, put back, carries no hint.
TEST_F(InsertionTest, ThePastedTextIsOfferedAsPassingAndTheRestoredContentIsNot) {
  // Without a restore the dictated text stays on the clipboard, where its mark can still be read.
  options.restore_clipboard = false;
  ASSERT_TRUE(insert("Hallo"));
  EXPECT_TRUE(fake.clipboard.out_of_history());
  options.restore_clipboard = true;
  fake.clipboard.set_content({"vorher", {}});
  ASSERT_TRUE(insert("Hallo"));
  EXPECT_EQ(fake.clipboard.content().text, "vorher");
  EXPECT_FALSE(fake.clipboard.out_of_history());
}

// The edit window hides while the answer is ready; until the window manager
// gives the target the focus back, the program's own window is in front.
TEST_F(InsertionTest, TheProgramsOwnWindowInFrontIsWaitedOutNotTakenForAChange) {
  auto own = testing::window_facts(5, "/usr/bin/zarvo_voice");
  // This flag, not the program's name, marks the window as the program's own.
  own.own = true;
  // The first three looks find the program's own window and the fourth finds the target. Taking
  // the first look as final would report a changed target.
  fake.windows.set_foreground_sequence({own, own, own, testing::window_facts(1, "/usr/bin/gedit")});
  const auto result = insert("Hallo");
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->ziel, "gedit");
}

// Where the desktop names a window only once it reports its activation,
// none is named between the edit window's hiding and the target's return.
TEST_F(InsertionTest, ANamelessMomentAfterTheProgramsOwnWindowIsWaitedOutButANamelessWindowIsNotKeptLong) {
  auto own = testing::window_facts(5, "/usr/bin/zarvo_voice");
  own.own = true;
  platform::ForegroundFacts nameless;
  nameless.window = 9;
  // Set to false, so that the refusal of elevated windows cannot be what ends the second
  // insertion.
  nameless.owner_elevated = false;
  fake.windows.set_foreground_sequence({own, nameless, nameless, testing::window_facts(1, "/usr/bin/gedit")});
  const auto back = insert("Hallo");
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->ziel, "gedit");

  // Now the nameless window stays and no window of the program came before it.
  fake.windows.set_foreground(nameless);
  const auto gone = insert("Hallo");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind(), ErrorKind::target_changed);
  // A lower bound, since the clock already includes the first insertion.
  EXPECT_GE(fake.clock.now().time_since_epoch(), 1500ms);
}

// Saved while the speech was recognised: the paste puts back what was saved
// then, unless something new came onto the clipboard since, which is saved
// and put back instead.
TEST_F(InsertionTest, ThePasteTakesTheClipboardSavedAheadOnlyWhileNothingNewCameSince) {
  const ClipboardContent kCopiedLater{"später kopiert", {}};
  for (const bool copied_meanwhile : {true, false}) {
    SCOPED_TRACE(copied_meanwhile ? "kopiert inzwischen" : "unverändert");
    fake.clipboard.set_content(kImage);
    InsertionGroundwork groundwork;
    // The last argument asks for the clipboard to be saved ahead; the typing test passes false.
    groundwork.lay(fake.parts(), fake.waits(), true);
    if (copied_meanwhile) {
      fake.clipboard.set_content(kCopiedLater);
    } else {
      // A second read would now lose the image: the paste must not read.
      fake.clipboard.make_unreadable("image/png");
    }
    const auto result = insertion_task(fake.parts(), fake.waits(), "Hallo", options, start, &groundwork);
    ASSERT_TRUE(result);
    // Had the paste read the unreadable image again in the unchanged case, the content would be
    // reported as lost.
    EXPECT_FALSE(result->content_lost);
    EXPECT_EQ(fake.clipboard.content(), copied_meanwhile ? kCopiedLater : kImage);
    // Taken once: a later insertion saves for itself.
    EXPECT_FALSE(groundwork.take_snapshot(fake.clipboard));
  }
}

TEST_F(InsertionTest, GroundworkForTypingReadsTheKeyboardAheadButNotTheClipboard) {
  fake.clipboard.set_content(kImage);
  InsertionGroundwork groundwork;
  groundwork.lay(fake.parts(), fake.waits(), false);
  // The sender is prepared even when the text will be typed; only the clipboard is left out.
  EXPECT_EQ(fake.keys.prepared, 1);
  EXPECT_FALSE(groundwork.take_snapshot(fake.clipboard));
}

TEST_F(InsertionTest, HungWindowIsGivenUpAfterTwoSecondsAndTheClipboardStillRestored) {
  fake.windows.set_hung(1);
  fake.clipboard.set_content({"vorher", {}});
  // The text was fetched, so the paste counts as inserted although the window did not answer.
  // Typing into such a window fails instead.
  ASSERT_TRUE(insert("Hallo"));
  const auto warnings =
      logs.with_message("Das Zielfenster antwortet nicht — die Zwischenablage wird trotzdem zurückgesetzt");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].field("timeout_ms")->value, "2000");
  // The full 2000 ms of the round trip plus the usual 120 ms.
  EXPECT_EQ(fake.clock.now().time_since_epoch(), 2120ms);
  EXPECT_EQ(fake.clipboard.content().text, "vorher");
}

TEST_F(InsertionTest, WithoutRestoreTheTextStaysAndALostImageIsStillReported) {
  // The image cannot be read, and the paste replaces it whatever this option says; the loss
  // therefore has to be reported here too.
  options.restore_clipboard = false;
  fake.clipboard.set_content(kImage);
  fake.clipboard.make_unreadable("image/png");
  const auto result = insert("Hallo");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->content_lost);
  EXPECT_EQ(fake.clipboard.content(), (ClipboardContent{"Hallo", {}}));
  EXPECT_EQ(logs.with_message("Die Zwischenablage enthielt etwas, das sich nicht sichern lässt").size(), 1u);
}

TEST_F(InsertionTest, FailedPutGivesTheUsersClipboardBack) {
  fake.clipboard.set_content({"wichtig", kImage.formats});
  // Only the first put of text fails, so the "wichtig" saved before can be put back.
  fake.clipboard.fail_put_text(1);
  const auto result = insert("Hallo");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::clipboard);
  // Without the text on the clipboard a paste key would insert the old content, so no key goes
  // out.
  EXPECT_TRUE(fake.batches().empty());
  EXPECT_EQ(fake.clipboard.content(), (ClipboardContent{"wichtig", kImage.formats}));
}

TEST_F(InsertionTest, RefusedCtrlVRestoresThenFails) {
  fake.clipboard.set_content(kImage);
  // Two of the four events get through: Ctrl and V went down, but their releases were refused.
  fake.keys.recorder.accept_at_most(2);
  const auto result = insert("Hallo");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::text_injection_failed);
  // The target is still asked once, although the keys were refused, and the image is back at the
  // end.
  EXPECT_EQ(fake.windows.round_trips().size(), 1u);
  EXPECT_EQ(fake.clipboard.content(), kImage);
}

TEST_F(InsertionTest, HeldModifiersAreReleasedFirst) {
  // Ctrl, left Ctrl and the left Windows key are down. Left held, they would mix with the paste
  // keys into another shortcut.
  fake.held_keys.hold(0x11);
  fake.held_keys.hold(0xA2);
  fake.held_keys.hold(0x5B);
  ASSERT_TRUE(insert("Hallo"));
  ASSERT_EQ(fake.batches().size(), 2u);
  // The releases form a batch of their own ahead of the paste, in the order the keys are listed
  // here.
  EXPECT_EQ(fake.batches()[0], (std::vector{key_up(0x11), key_up(0xA2), key_up(0x5B)}));
  const auto lines = logs.with_message("Gehaltene Umschalttasten werden gelöst");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].field("anzahl")->value, "3");
}

TEST_F(InsertionTest, TypingGoesOutInBatchesOf64UnitsEvenThroughASurrogatePair) {
  options.method = InputMethod::typing;
  // The emoji takes two units: 63 + 2 + 65 = 130, which splits into batches of 64, 64 and 2.
  const std::string text = std::string(63, 'a') + "😀" + std::string(65, 'b');  // 130 units
  ASSERT_TRUE(insert(text));
  const auto batches = fake.batches();
  ASSERT_EQ(batches.size(), 3u);
  // Each unit is a press and a release, so 64 units make 128 events and the last 2 units make 4.
  EXPECT_EQ(batches[0].size(), 128u);
  EXPECT_EQ(batches[1].size(), 128u);
  EXPECT_EQ(batches[2].size(), 4u);
  // The first half of the pair is unit 63 counted from zero, its press therefore event 126. The
  // second half opens the next batch.
  EXPECT_EQ(batches[0][126], platform::unicode_down(u'\xD83D'));
  EXPECT_EQ(batches[1][0], platform::unicode_down(u'\xDE00'));
  EXPECT_EQ(batches[0][0], platform::unicode_down(u'a'));
  EXPECT_EQ(batches[0][1], platform::unicode_up(u'a'));
  // Typing does not open the clipboard at all, not even to save it.
  EXPECT_EQ(fake.clipboard.opens(), 0);
}

// Keys handed to the system are not yet text in the window: the target is
// asked only once the last key went out, and answers before it counts.
TEST_F(InsertionTest, TypedTextCountsOnlyOnceTheTargetAnsweredAfterTheLastKey) {
  options.method = InputMethod::typing;
  std::vector<std::size_t> asked_before_batch;
  // Notes at each batch how often the target had been asked by then.
  fake.keys.on_send = [&](auto) { asked_before_batch.push_back(fake.windows.round_trips().size()); };
  const auto result = insert(std::string(100, 'a'));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->verfahren, InputMethod::typing);
  // 100 letters go out as 64 and 36. At both batches the count is still zero, so the one round
  // trip checked below came after the last key.
  EXPECT_EQ(asked_before_batch, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(fake.windows.round_trips(),
            (std::vector<std::pair<platform::WindowId, std::chrono::milliseconds>>{{1, 2000ms}}));
}

TEST_F(InsertionTest, TypingIntoATargetThatNeverAnswersIsNotReportedAsInserted) {
  options.method = InputMethod::typing;
  fake.windows.set_hung(1);
  const auto result = insert("Hallo Welt");
  ASSERT_FALSE(result);
  // The keys did go out. Part of the text may have arrived, which is why the message leaves that
  // open.
  EXPECT_FALSE(fake.batches().empty());
  // Only the unanswered round trip passes; there is no clipboard to wait for.
  EXPECT_EQ(fake.clock.now().time_since_epoch(), 2000ms);
  EXPECT_EQ(result.error().kind(), ErrorKind::text_injection_failed);
  // The text was not put on the clipboard, so the hint has to point to the dashboard's list.
  EXPECT_FALSE(result.error().text_in_clipboard());
  EXPECT_EQ(result.error().message(),
            "gedit hat die getippten Zeichen nicht rechtzeitig abgenommen. Ob der Text ganz ankam, ist offen.");
  EXPECT_NE(result.error().hint()->find("Nicht eingefügt"), std::string::npos);
  const auto warned = logs.with_message("Das Zielfenster hat die getippten Zeichen nicht abgenommen");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].field("gewartet_ms")->value, "2000");

  testing::RecordingEventSink events;
  EXPECT_EQ(report_insertion(events, result), std::nullopt);
  EXPECT_TRUE(logs.with_message("Text eingefügt").empty());
  EXPECT_EQ(logs.with_message("Einfügen fehlgeschlagen").size(), 1u);
  // The pages get one error event, with the kind that the result carries.
  ASSERT_EQ(events.named("error").size(), 1u);
  EXPECT_NE(events.named("error")[0].payload_json.find("text_injection_failed"), std::string::npos);
}

TEST_F(InsertionTest, TypingIsNotReportedAsInsertedWhenTheKeyboardLeftTheTargetMeanwhile) {
  options.method = InputMethod::typing;
  // The target has the keyboard when it is checked before the typing, and has lost it when it is
  // asked afterwards.
  fake.windows.set_keyboard_answers({true, false});
  const auto result = insert("Hallo Welt");
  ASSERT_FALSE(result);
  EXPECT_FALSE(fake.batches().empty());
  EXPECT_EQ(result.error().message(),
            "gedit hat die getippten Zeichen nicht rechtzeitig abgenommen. Ob der Text ganz ankam, ist offen.");
}

// GNOME types only what its keyboard layout carries and drops the rest
// without a word: such a text is pasted where the desktop lets the program
// paste; where it does not, the typing stops at the missing character and
// the insertion fails instead of calling the text inserted.
TEST_F(InsertionTest, ATextWithACharacterTheLayoutLacksIsPastedWhereTheDesktopCanPaste) {
  options.method = InputMethod::typing;
  // Only this one letter is missing from the layout.
  fake.keys.recorder.lack_in_layout(u'é');
  fake.clipboard.set_content(kImage);
  const auto pasted = insert("Ein Café");
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->verfahren, InputMethod::clipboard);
  // The paste is the only batch: the missing letter was noticed before any part of the text had
  // been typed.
  EXPECT_EQ(fake.batches(), std::vector<std::vector<KeyInput>>{kCtrlV});
  EXPECT_EQ(fake.clipboard.content(), kImage);
  EXPECT_EQ(logs.with_message("Das Tastaturlayout hat nicht jedes Zeichen des Textes, er wird eingefügt statt getippt")
                .size(),
            1u);

  // Typing stays chosen and the letter stays missing; now the way out through the clipboard is
  // closed as well.
  fake.abilities.paste = false;
  const auto typed = insert("Ein Café");
  ASSERT_FALSE(typed);
  EXPECT_EQ(typed.error().kind(), ErrorKind::text_injection_failed);
  // The failed typing has not touched the user's image.
  EXPECT_EQ(fake.clipboard.content(), kImage);
  testing::RecordingEventSink events;
  EXPECT_EQ(report_insertion(events, typed), std::nullopt);
  EXPECT_TRUE(logs.with_message("Text eingefügt").empty());

  // Letters the layout carries are typed as ever.
  const auto plain = insert("Ein Kaffee");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->verfahren, InputMethod::typing);
}

TEST_F(InsertionTest, TypingAppsMatchAsciiCaseButNotTrailingBlanks) {
  options.typing_apps = {"GEDIT"};
  // The program is "gedit", so the upper-case entry matches.
  EXPECT_EQ(insert("x")->verfahren, InputMethod::typing);
  // Entries are not trimmed: the trailing blank makes it another name, and the text is pasted as
  // by default.
  options.typing_apps = {"gedit "};
  EXPECT_EQ(insert("x")->verfahren, InputMethod::clipboard);
}

// Shift (0x10) goes down between Ctrl and V, and the keys come up in reverse order.
const std::vector<KeyInput> kCtrlShiftV{key_down(0x11), key_down(0x10), key_down(0x56),
                                        key_up(0x56),   key_up(0x10),   key_up(0x11)};

// Describes a window by program file, window class and whether its process holds a terminal,
// together with the keys expected for it.
struct TerminalPasteCase {
  std::string name;
  std::string program;
  std::string window_class;
  bool holds_terminal;
  // Absent: the text is typed, the clipboard left alone.
  std::optional<std::vector<KeyInput>> paste_keys;
};

class TerminalPaste : public InsertionTest, public ::testing::WithParamInterface<TerminalPasteCase> {};

// Ctrl+V reaches a Linux terminal as a control character and inserts
// nothing, while the insertion reports success.
TEST_P(TerminalPaste, EachProgramGetsAKeystrokeThatPastesOrTheTextTyped) {
  const auto& c = GetParam();
  auto facts = testing::window_facts(1, c.program, false, c.window_class);
  // Set apart from the names, so a row can combine an unknown name with an open terminal, or a
  // known class with none.
  if (c.holds_terminal) fake.windows.set_terminal_process(facts.process_id);
  fake.windows.set_foreground(facts);
  // Captured again, because the start from SetUp is gedit and the new window would count as a
  // changed target.
  start = capture_target(fake.windows);
  fake.clipboard.set_content(kImage);
  const auto result = insert("Hallo");
  ASSERT_TRUE(result) << result.error().message();
  const auto batches = fake.batches();
  ASSERT_FALSE(batches.empty());
  if (c.paste_keys) {
    EXPECT_EQ(result->verfahren, InputMethod::clipboard);
    // The whole list is compared, so a second or different keystroke would fail the row.
    EXPECT_EQ(batches, std::vector<std::vector<KeyInput>>{*c.paste_keys});
  } else {
    EXPECT_EQ(result->verfahren, InputMethod::typing);
    // The first key event already carries the text's first letter; no paste key comes before it.
    EXPECT_EQ(batches[0].front(), platform::unicode_down(u'H'));
    EXPECT_EQ(fake.clipboard.opens(), 0);
  }
  // Holds on both ways: restored after a paste, never opened when typing.
  EXPECT_EQ(fake.clipboard.content(), kImage);
}

// The rows cover names taken from the program and from the class. "XtermByClass" holds no terminal
// open, so its class alone leads to typing. "stterm-helper" begins like the terminal "st" but is
// pasted into normally, so a common beginning is no match. Googletest uses the names in the test
// names, so they have to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Programs, TerminalPaste,
    ::testing::Values(
        TerminalPasteCase{"Editor", "/usr/bin/gedit", "Gedit", false, kCtrlV},
        TerminalPasteCase{"WindowsConsole", "C:\\Windows\\System32\\CMD.EXE", "", false, kCtrlV},
        TerminalPasteCase{"GnomeTerminal", "/usr/libexec/gnome-terminal-server", "Gnome-terminal", true, kCtrlShiftV},
        TerminalPasteCase{"Kitty", "/usr/bin/kitty", "kitty", true, kCtrlShiftV},
        TerminalPasteCase{"Konsole", "/usr/bin/Konsole", "konsole", true, kCtrlShiftV},
        TerminalPasteCase{"Ghostty", "/usr/bin/ghostty", "com.mitchellh.ghostty", true, kCtrlShiftV},
        TerminalPasteCase{"GnomeConsole", "/usr/bin/kgx", "kgx", true, kCtrlShiftV},
        // Python programs: the program file names the interpreter.
        TerminalPasteCase{"TerminatorByClass", "/usr/bin/python3.11", "Terminator", true, kCtrlShiftV},
        TerminalPasteCase{"GuakeByClass", "/usr/bin/python3.11", "Guake", true, kCtrlShiftV},
        TerminalPasteCase{"WeztermFlatpakByClass", "/app/bin/wrapper", "org.wezfurlong.wezterm", true, kCtrlShiftV},
        TerminalPasteCase{"Xterm", "/usr/bin/xterm", "XTerm", true, std::nullopt},
        TerminalPasteCase{"XtermByClass", "/usr/bin/xterm-wrapper", "XTerm", false, std::nullopt},
        TerminalPasteCase{"Urxvt", "/usr/bin/urxvt", "URxvt", true, std::nullopt},
        TerminalPasteCase{"St", "/usr/local/bin/st", "st-256color", true, std::nullopt},
        // Holding a terminal open, under a name no list knows: typed, never
        // a bare Ctrl+V.
        TerminalPasteCase{"UnknownTerminal", "/opt/neuterm/bin/neuterm", "Neuterm", true, std::nullopt},
        TerminalPasteCase{"NotATerminalByPrefix", "/usr/bin/stterm-helper", "Stterm-helper", false, kCtrlV}),
    [](const auto& info) { return info.param.name; });

TEST_F(InsertionTest, ElevatedTargetIsRefused) {
  // The same window as at the start, now elevated: the refusal does not depend on a change of
  // target.
  fake.windows.set_foreground(testing::window_facts(1, "/usr/bin/gedit", true));
  const auto result = insert("Hallo");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::target_elevated);
  EXPECT_TRUE(fake.batches().empty());
  EXPECT_EQ(logs.with_message("Zielfenster läuft mit höheren Rechten").size(), 1u);
}

TEST_F(InsertionTest, FlyoutOverTheTargetIsClosedWithEsc) {
  const auto flyout = testing::window_facts(9, "C:\\Windows\\StartMenuExperienceHost.exe");
  // The flyout is found first. After Esc the looks find the flyout again, then no window, then the
  // target; the empty moment must not end the insertion.
  fake.windows.set_foreground_sequence({flyout, flyout, std::nullopt, testing::window_facts(1, "/usr/bin/gedit")});
  ASSERT_TRUE(insert("Hallo"));
  // Esc (0x1B) is pressed and released in a batch ahead of the paste.
  EXPECT_EQ(fake.batches().front(), (std::vector{key_down(0x1B), key_up(0x1B)}));
  const auto closed = logs.with_message("Flyout der Shell geschlossen, dahinter liegt das Ziel");
  ASSERT_EQ(closed.size(), 1u);
  // Fits the three looks after Esc at 25 ms apart.
  EXPECT_EQ(closed[0].field("nach_ms")->value, "75");
  EXPECT_EQ(closed[0].field("dahinter")->value, "gedit");
}

TEST_F(InsertionTest, FlyoutThatStaysEndsAsChangedTarget) {
  // Stays in front however often it is looked at, so Esc does not help.
  fake.windows.set_foreground(testing::window_facts(9, "/x/searchhost.exe"));
  const auto result = insert("Hallo");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::target_changed);
  EXPECT_EQ(logs.with_message("Flyout der Shell bleibt vorn").size(), 1u);
  // The insertion gives up after 350 ms in all, far sooner than the 1500 ms granted for a lost
  // keyboard focus.
  EXPECT_EQ(fake.clock.now().time_since_epoch(), 350ms);
}

TEST_F(InsertionTest, ShellInFrontAtStartMeansInsertWhereTheFocusIsNow) {
  fake.windows.set_foreground(testing::window_facts(7, "/x/explorer.exe", false, "Shell_TrayWnd"));
  // The taskbar is nobody's place for text, so it does not bind the insertion. Taken as a real
  // target, the move to window 2 would end as target_changed.
  start = capture_target(fake.windows);
  fake.windows.set_foreground(testing::window_facts(2, "/usr/bin/kate"));
  const auto result = insert("Hallo");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ziel, "kate");
  EXPECT_EQ(
      logs.with_message("Beim Aufnahmestart stand die Shell vorn — eingefügt wird, wo der Fokus jetzt liegt").size(),
      1u);
}

TEST_F(InsertionTest, ADictationStartedOnTheDesktopGoesWhereTheFocusIsNow) {
  auto desktop = testing::window_facts(7, "/usr/bin/xfdesktop", false, "Xfdesktop");
  // Here the flag marks the shell, where the test before relies on the program and class names.
  desktop.shell = true;
  fake.windows.set_foreground(desktop);
  start = capture_target(fake.windows);
  // Set to keep on purpose: the text goes to the new window because the start was the shell, not
  // because any change is allowed.
  options.on_target_changed = OnTargetChanged::keep;
  fake.windows.set_foreground(testing::window_facts(2, "/usr/bin/mousepad"));
  const auto result = insert("Hallo");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ziel, "mousepad");
}

TEST_F(InsertionTest, AStoredWindowsTypingAppStillTypes) {
  fake.windows.set_foreground(testing::window_facts(1, "/usr/lib/jvm/java-17-openjdk-amd64/bin/java"));
  // The stored Windows name has to match the Linux program "java", which has neither the "w" nor
  // the ending.
  options.typing_apps = {"javaw.exe"};
  EXPECT_EQ(insert("x")->verfahren, InputMethod::typing);
}

// Gives the clipboard before, how many puts of text fail, whether the error may promise the text
// there, and the clipboard afterwards.
struct ChangedTarget {
  const char* name;
  ClipboardContent before;
  int failing_puts;
  bool in_clipboard;
  ClipboardContent after;
};

// Googletest picks this up for its messages and prints the row's name instead of its bytes.
void PrintTo(const ChangedTarget& row, std::ostream* out) { *out << row.name; }

class ChangedTargetTable : public InsertionTest, public ::testing::WithParamInterface<ChangedTarget> {};

TEST_P(ChangedTargetTable, TextIsLeftInTheClipboardOnlyWhenThatLosesNoMoreThanText) {
  const auto& row = GetParam();
  fake.clipboard.set_content(row.before);
  fake.clipboard.fail_put_text(row.failing_puts);
  // The window's id decides: 2 is not the 1 captured at the start.
  fake.windows.set_foreground(testing::window_facts(2, "/usr/bin/gedit"));  // same program, other window
  const auto result = insert("Diktat");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::target_changed);
  // The promise in the error has to agree with the content compared next.
  EXPECT_EQ(result.error().text_in_clipboard(), row.in_clipboard);
  EXPECT_EQ(fake.clipboard.content(), row.after);
  EXPECT_TRUE(fake.batches().empty());
  const auto warning = logs.with_message("Fenster gewechselt — der Text wurde nicht eingefügt");
  ASSERT_EQ(warning.size(), 1u);
  EXPECT_EQ(warning[0].field("in_zwischenablage")->value, row.in_clipboard ? "true" : "false");
}

// Plain text may give way to the dictation. The image may not, since it would be lost. In the last
// row the first put fails and the next one brings the old text back.
INSTANTIATE_TEST_SUITE_P(Clipboards, ChangedTargetTable,
                         ::testing::Values(ChangedTarget{"TextOnly", {"alt", {}}, 0, true, {"Diktat", {}}},
                                           ChangedTarget{"Image", kImage, 0, false, kImage},
                                           ChangedTarget{
                                               "FailedPutRestoresTheText", {"alt", {}}, 1, false, {"alt", {}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window named in front may no longer have the keyboard (GNOME gave the
// focus to nothing when the edit window went, and the accessibility bus
// still names the target). Sent anyway, the keys would go nowhere: the text
// is held back where it stays, and a focus that comes back within a moment
// is waited for. A desktop that cannot tell leaves it as before.
struct KeyboardCase {
  // Names the row in the test's name and in its messages.
  const char* name;
  // What the desktop says, question after question, to whether the target has the keyboard; an
  // absent value means that it cannot tell.
  std::deque<std::optional<bool>> answers;
  OnTargetChanged on_change;
  bool inserted;
};

void PrintTo(const KeyboardCase& row, std::ostream* out) { *out << row.name; }

class KeyboardTable : public InsertionTest, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyboardTable, TextGoesOutOnlyWhileTheTargetHoldsTheKeyboard) {
  const auto& row = GetParam();
  options.on_target_changed = row.on_change;
  fake.clipboard.set_content({"alt", {}});
  // The foreground remains gedit throughout, so a difference between the rows can come only from
  // the answers and the option.
  fake.windows.set_keyboard_answers(row.answers);
  const auto result = insert("Diktat");
  if (row.inserted) {
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->ziel, "gedit");
    // Pasted and restored, including the row whose keyboard comes back after three negative
    // answers.
    EXPECT_EQ(fake.clipboard.content(), (ClipboardContent{"alt", {}}));
    return;
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::target_changed);
  // The window in front still bears the target's name, but it does not have the keyboard. The
  // error therefore calls the place of the focus unknown.
  EXPECT_EQ(result.error().foreground(), "ein unbekanntes Fenster");
  EXPECT_EQ(result.error().target(), "gedit");
  // The old content was plain text, so the dictation may take its place and be pasted by hand.
  EXPECT_TRUE(result.error().text_in_clipboard());
  EXPECT_EQ(fake.clipboard.content(), (ClipboardContent{"Diktat", {}}));
  EXPECT_TRUE(fake.batches().empty());
  // The focus gets at least 1500 ms to come back before the text is held back.
  EXPECT_GE(fake.clock.now().time_since_epoch(), 1500ms);
  EXPECT_EQ(logs.with_message("Fenster gewechselt — der Text wurde nicht eingefügt").size(), 1u);
}

// Even the option to insert into any window does not help in the second row: without the keyboard
// there is no window to receive the keys. A desktop that cannot tell counts as if the target had
// it.
INSTANTIATE_TEST_SUITE_P(
    Answers, KeyboardTable,
    ::testing::Values(KeyboardCase{"NeverBack", {false}, OnTargetChanged::keep, false},
                      KeyboardCase{"NeverBackEvenWhereAnyWindowWouldDo", {false}, OnTargetChanged::insert, false},
                      KeyboardCase{"BackAfterAMoment", {false, false, false, true}, OnTargetChanged::keep, true},
                      KeyboardCase{"DesktopCannotTell", {std::nullopt}, OnTargetChanged::keep, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InsertionTest, ChangedTargetWithInsertGoesToTheNewWindow) {
  // With this option a change of window is no error, and the outcome names the window that really
  // got the text.
  options.on_target_changed = OnTargetChanged::insert;
  fake.windows.set_foreground(testing::window_facts(2, "/usr/bin/kate"));
  EXPECT_EQ(insert("Hallo")->ziel, "kate");
}

// Looking through a browser's hundreds of open files costs milliseconds
// between the recognition and the text; the window of the recording's start
// was looked at then.
TEST_F(InsertionTest, TheStartWindowsTerminalAnswerIsTakenOverAndAnotherWindowIsLookedAt) {
  // Read after SetUp, which has already looked at the start window once.
  const auto looks = fake.windows.terminal_looks();
  ASSERT_TRUE(insert("Hallo"));
  EXPECT_EQ(fake.windows.terminal_looks(), looks);

  // Without this the second insertion would end at the changed window before its terminal question
  // matters.
  options.on_target_changed = OnTargetChanged::insert;
  auto shell = testing::window_facts(2, "/usr/bin/unbekannt");
  fake.windows.set_terminal_process(shell.process_id);
  fake.windows.set_foreground(shell);
  const auto typed = insert("Hallo");
  ASSERT_TRUE(typed);
  // Exactly one more look, for the new window. Its answer shows in the next check: a terminal of
  // unknown name gets the text typed.
  EXPECT_EQ(fake.windows.terminal_looks(), looks + 1);
  EXPECT_EQ(typed->verfahren, InputMethod::typing);
}

TEST_F(InsertionTest, UnknownProgramsAreNamedAsSuch) {
  // The start window has no program name now, while the window in front still has one.
  start->exe.clear();
  fake.windows.set_foreground(testing::window_facts(2, "/usr/bin/kate"));
  const auto result = insert("Hallo");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().foreground(), "kate");
  // The error needs something to show for the target, so the missing name is replaced by this
  // phrase.
  EXPECT_EQ(result.error().target(), "ein unbekanntes Fenster");
}

TEST(ReportInsertion, LogsAndSendsWhatThePagesMustKnow) {
  log::LogCapture logs;
  testing::RecordingEventSink events;
  // The last field says that clipboard content was lost. The insertion still succeeds and names
  // the program, but the pages get an error event about the loss.
  EXPECT_EQ(report_insertion(events, InsertionOutcome{"gedit", 5, InputMethod::typing, true}), "gedit");
  const auto inserted = logs.with_message("Text eingefügt", "zarvo_voice_lib::core::session");
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0].field("verfahren")->value, "Typing");
  // A changed target is logged as not inserted, the elevated one below as a failed insertion. Both
  // give no program name.
  EXPECT_EQ(report_insertion(events, fail(AppError::target_changed("a", "b", true))), std::nullopt);
  EXPECT_EQ(logs.with_message("Nicht eingefügt").size(), 1u);
  EXPECT_EQ(report_insertion(events, fail(AppError(ErrorKind::target_elevated))), std::nullopt);
  EXPECT_EQ(logs.with_message("Einfügen fehlgeschlagen").size(), 1u);
  const auto errors = events.named("error");
  // One event from each of the three reports, in the order they were made.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].payload_json.find("clipboard_content_lost"), std::string::npos);
  EXPECT_NE(errors[1].payload_json.find("target_changed"), std::string::npos);
  EXPECT_NE(errors[2].payload_json.find("target_elevated"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::input
