// A held-key dictation as a KDE Plasma user has it: KWin headless with
// XWayland (scripts/services/with-kwin), the program as the desktop's user
// with its dictation key bound through KDE's own global shortcuts, the key
// held on the desktop's keyboard while the sentence is spoken, and the
// exact text in a Wayland-native GTK field, typed and pasted, and typed
// into a Qt Wayland field and an XWayland xterm; the user's clipboard is
// back afterwards and the target keeps the focus while the bar shows.
#include "app/desktop_session.hpp"

#include <iostream>

namespace zarvo::testing {
namespace {

const std::string kHeldKeySettings = R"(,"hotkey":{"dictation":"Ctrl+Alt+D"})";

class KwinDictation : public ::testing::Test {
 protected:
  // One program per insertion method, one at a time (both would answer
  // the same shortcuts): KWin names no window in front to a program it does
  // not trust, so the method cannot follow the target.
  std::string start(const char* method, const std::string& more_settings = kHeldKeySettings) {
    program_ = std::make_unique<DesktopProgram>();
    std::string problem = program_->start(settings_with_input(
        std::string(R"({"method":")") + method + R"(","onTargetChanged":"keep","restoreClipboard":true})",
        more_settings));
    if (problem.empty() &&
        !(program_->program().wait_for_log({"Weg der Diktattaste", "weg=\"kde\""}) &&
          program_->program().wait_for_log({"Tastenkürzel vom Desktop gebunden", "diktat: CTRL+ALT+d"})))
      problem = "Die Diktattaste ging nicht über KDE; das Protokoll:\n" + program_->program().log_text();
    return problem;
  }
  void SetUp() override {
    ASSERT_TRUE(in_desktop_session("kwin")) << "Kein KWin: dieser Test läuft unter scripts/services/with-kwin";
  }

  // Holds Ctrl+Alt+D while the sentence is spoken, lets go, and waits until
  // the dictation has ended; the target keeps the focus meanwhile.
  void dictate_holding_the_key(const DesktopProgram& program, const std::string& target) {
    const auto recordings = program.count({"Zustandswechsel", "to=\"recording\""});
    const auto idle = program.count({"Zustandswechsel", "to=\"idle\""});
    ASSERT_TRUE(keys.press({kKeyCtrl, kKeyAlt, kKeyD}));
    ASSERT_TRUE(
        program.program().wait_for_log({"Zustandswechsel", "to=\"recording\""}, recordings + 1, kDictationPatience))
        << program.program().log_text();
    ASSERT_TRUE(speak());
    EXPECT_EQ(focused_title(), target) << "die Leiste nahm dem Ziel den Fokus";
    ASSERT_TRUE(keys.release({kKeyCtrl, kKeyAlt, kKeyD}));
    ASSERT_TRUE(program.program().wait_for_log({"Zustandswechsel", "to=\"idle\""}, idle + 1, kDictationPatience));
  }
  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "Protokoll des Programms:\n" << program_->program().log_text() << "\n";
  }

  DesktopKeyboard keys;
  TempDir folder;
  std::unique_ptr<DesktopProgram> program_;
};

TEST_F(KwinDictation, TheHeldKeyTypesTheSentenceIntoGtkAndQtWaylandFieldsAndAnXWaylandTerminal) {
  const std::string problem = start("typing");
  ASSERT_TRUE(problem.empty()) << problem;
  const DesktopProgram& typing = *program_;
  const auto inserted = typing.count({"Text eingefügt", "verfahren=\"Typing\""});
  {
    const WaylandEntry field("Getipptes Feld");
    ASSERT_TRUE(focus_on(field.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_holding_the_key(typing, field.title()));
    EXPECT_TRUE(field.shows(kDictatedSentence)) << field.text();
    // The accessibility bus named the target's program.
    EXPECT_GE(typing.count({"Text wird eingefügt", "process=\"zarvo_gtk_entry\""}), 1U);
  }
  {
    const QtWaylandField field("Getipptes Qt-Feld");
    ASSERT_TRUE(focus_on(field.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_holding_the_key(typing, field.title()));
    EXPECT_TRUE(field.shows(kDictatedSentence)) << field.text();
  }
  {
    const TargetWindow terminal("xterm", "Getipptes Terminal");
    ASSERT_TRUE(focus_on(terminal.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_holding_the_key(typing, terminal.title()));
    EXPECT_EQ(terminal.wait_for_text(kDictatedSentence), kDictatedSentence);
  }
  EXPECT_EQ(typing.count({"Text eingefügt", "verfahren=\"Typing\""}), inserted + 3);
}

// XWayland's window manager names the X programs in front: an X GTK field
// takes the paste through KWin's bridge to the X clipboard, and xterm, which
// has no paste key, is typed into; the user's clipboard is back after each.
TEST_F(KwinDictation, TheHeldKeyPastesIntoXWaylandProgramsAsTheyTakeTextAndGivesTheClipboardBack) {
  const std::string problem = start("clipboard");
  ASSERT_TRUE(problem.empty()) << problem;
  const DesktopProgram& pasting = *program_;
  const WlCopy other("text/plain;charset=utf-8", "Vorher", folder.path() / "vorher");
  ASSERT_TRUE(other.owns());
  {
    const auto pasted = pasting.count({"Text eingefügt", "verfahren=\"Clipboard\""});
    setenv("GDK_BACKEND", "x11", 1);
    const TargetWindow field("gtk", "X-Feld");
    unsetenv("GDK_BACKEND");
    ASSERT_TRUE(focus_on(field.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_holding_the_key(pasting, field.title()));
    EXPECT_EQ(field.wait_for_text(kDictatedSentence), kDictatedSentence);
    EXPECT_EQ(pasting.count({"Text eingefügt", "verfahren=\"Clipboard\""}), pasted + 1);
    EXPECT_EQ(wl_paste(), "Vorher");
  }
  {
    const auto typed = pasting.count({"Text eingefügt", "verfahren=\"Typing\""});
    const TargetWindow terminal("xterm", "Eingefügtes Terminal");
    ASSERT_TRUE(focus_on(terminal.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_holding_the_key(pasting, terminal.title()));
    EXPECT_EQ(terminal.wait_for_text(kDictatedSentence), kDictatedSentence);
    // Told apart as a terminal, though its process is another user's.
    EXPECT_EQ(pasting.count({"Text wird eingefügt", "method=\"Typing\""}), typed + 1);
    EXPECT_EQ(pasting.count({"Text eingefügt", "verfahren=\"Typing\""}), typed + 1);
    EXPECT_EQ(wl_paste(), "Vorher");
  }
  EXPECT_EQ(pasting.count({"Nicht eingefügt"}), 0U);
}

TEST_F(KwinDictation, TheHeldKeyPastesTheSentenceIntoAWaylandFieldAndGivesTheClipboardBack) {
  const std::string problem = start("clipboard");
  ASSERT_TRUE(problem.empty()) << problem;
  const DesktopProgram& pasting = *program_;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("Runde " + std::to_string(round));
    const std::string before = "Vorher " + std::to_string(round);
    const WlCopy other("text/plain;charset=utf-8", before, folder.path() / "vorher");
    ASSERT_TRUE(other.owns());
    const auto inserted = pasting.count({"Text eingefügt", "verfahren=\"Clipboard\""});
    {
      const WaylandEntry field("Eingefügtes Feld");
      ASSERT_TRUE(focus_on(field.title()));
      ASSERT_NO_FATAL_FAILURE(dictate_holding_the_key(pasting, field.title()));
      EXPECT_TRUE(field.shows(kDictatedSentence)) << field.text();
    }
    EXPECT_EQ(pasting.count({"Text eingefügt", "verfahren=\"Clipboard\""}), inserted + 1);
    EXPECT_EQ(wl_paste(), before);
  }
}

// The voice bar as a layer surface on KWin under a real pointer: a tap of the
// dictation key (in toggle mode) starts the recording, a click on "Fertig"
// ends it, the sentence is typed into the target, and the target keeps the
// focus.
TEST_F(KwinDictation, TheVoiceBarsFertigButtonEndsTheRecordingWithoutTakingTheFocus) {
  const std::string problem = start("typing", R"(,"hotkey":{"dictation":"Ctrl+Alt+D","mode":"toggle"})");
  ASSERT_TRUE(problem.empty()) << problem;
  const WaylandEntry field("Ziel des Klicks");
  ASSERT_TRUE(focus_on(field.title()));
  const auto recordings = program_->count({"Zustandswechsel", "to=\"recording\""});
  const auto idle = program_->count({"Zustandswechsel", "to=\"idle\""});
  const auto zones = program_->count({"Klickzone der Leiste"});
  ASSERT_TRUE(keys.tap({kKeyCtrl, kKeyAlt, kKeyD}));
  ASSERT_TRUE(
      program_->program().wait_for_log({"Zustandswechsel", "to=\"recording\""}, recordings + 1, kDictationPatience))
      << program_->program().log_text();
  const auto buttons = voice_bar_buttons(*program_, zones);
  ASSERT_TRUE(buttons) << program_->program().log_text();
  ASSERT_TRUE(speak());
  ASSERT_TRUE(DesktopPointer().click_at(buttons->first().x, buttons->first().y));
  EXPECT_TRUE(program_->program().wait_for_log({"Aufnahme per Knopf in der Leiste beendet"}));
  ASSERT_TRUE(program_->program().wait_for_log({"Zustandswechsel", "to=\"idle\""}, idle + 1, kDictationPatience));
  EXPECT_TRUE(field.shows(kDictatedSentence)) << field.text();
  EXPECT_EQ(focused_title(), field.title()) << "der Klick nahm dem Ziel den Fokus";
}

// The edit key, bound through KDE's global shortcuts beside the dictation
// key: the selection in a GTK Wayland field is copied, the edit window
// opens, and the service's reworked text replaces the selection; the user's
// clipboard is back afterwards.
TEST_F(KwinDictation, TheEditKeyReplacesASelectionInAWaylandFieldWithTheReworkedText) {
  LoopbackLlm service;
  service.answer(LoopbackLlm::reply("Hallo Welt."));
  const std::string problem =
      start("clipboard", R"(,"hotkey":{"dictation":"Ctrl+Alt+D","prompt":"Ctrl+Alt+E"})" + service.settings());
  ASSERT_TRUE(problem.empty()) << problem;
  ASSERT_TRUE(program_->program().wait_for_log({"Tastenkürzel vom Desktop gebunden", "CTRL+ALT+e"}))
      << program_->program().log_text();
  const WlCopy other("text/plain;charset=utf-8", "Vorher", folder.path() / "vorher");
  ASSERT_TRUE(other.owns());
  const WaylandEntry field("Bearbeitetes Feld");
  const Rework rework = write_and_rework(
      *program_, service, keys, field,
      [&] {
        // Once the field has made its selection (its primary selection
        // shows it), as a user sees it highlighted.
        return eventually(
                   [] { return run_output("wl-paste --primary --no-newline 2>/dev/null") == kWrittenSentence; }) &&
               keys.tap({kKeyCtrl, kKeyAlt, kKeyE});
      },
      [&] {
        // A layer of the overlay, not a window of KWin's: KWin names no
        // active window while it has the keyboard, the accessibility bus
        // names it.
        return program_->program().wait_for_log({"Fenster vorn laut Barrierefreiheits-Bus", kEditWindowTitle}) &&
               eventually([] { return focused_title().empty(); });
      });
  ASSERT_TRUE(rework.problem.empty()) << rework.problem;
  EXPECT_EQ(wait_for_insertion(*program_, rework.inserted, rework.held_back), Insertion::inserted)
      << program_->program().log_text();
  EXPECT_TRUE(field.shows("Hallo Welt.")) << field.text();
  EXPECT_EQ(focused_title(), field.title());
  EXPECT_TRUE(eventually([] { return wl_paste() == "Vorher"; })) << wl_paste().value_or("(leer)");
}

}  // namespace
}  // namespace zarvo::testing
