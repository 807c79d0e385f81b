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
  std::string start(const char* method) {
    program_ = std::make_unique<DesktopProgram>();
    std::string problem = program_->start(settings_with_input(
        std::string(R"({"method":")") + method + R"(","onTargetChanged":"keep","restoreClipboard":true})",
        kHeldKeySettings));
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

}  // namespace
}  // namespace zarvo::testing
