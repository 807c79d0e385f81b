// A dictation as a GNOME user has it: gnome-shell headless with XWayland
// (scripts/services/with-gnome), the program as the desktop's user, its
// toggle command entered as a GNOME custom shortcut by the key tab's button (GNOME 43 has no
// GlobalShortcuts portal and reports only the press of its own shortcuts),
// the desktop's remote-desktop dialog accepted once, and the exact text
// typed into a Wayland-native GTK field and an XWayland xterm while the
// target keeps the focus.
#include "app/gnome_session.hpp"

#include <iostream>

namespace zarvo::testing {
namespace {

// One program per insertion method, each asking the desktop anew, as
// GNOME 43 asks at every start: GNOME names no window in front, so the
// method cannot follow the target.
// With `kReworking`, the user's own post-processing service on loopback
// answers every dictation's and the edit key's rework with `kReworked`,
// which has a character GNOME's layout here lacks.
constexpr const char* kReworked = "Ein Café, bitte.";

template <const char* kMethod, bool kReworking = false>
class GnomeDictation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!in_desktop_session("gnome")) return;
    if (kReworking) {
      service_ = std::make_unique<LoopbackLlm>();
      service_->answer(LoopbackLlm::reply(kReworked));
    }
    program_ = std::make_unique<DesktopProgram>();
    problem_ = program_->start(settings_with_input(
        std::string(R"({"method":")") + kMethod + R"(","onTargetChanged":"keep","restoreClipboard":true})",
        service_ ? service_->settings() : std::string()));
    // Ready before anyone answered the desktop's dialog.
    if (problem_.empty() && program_->count({"Tastatur des Portals bereit"}) != 0)
      problem_ = "Das Portal fragte nicht, oder der Start wartete auf den Dialog";
    if (problem_.empty()) problem_ = accept_the_remote_desktop_dialog(*program_);
    if (problem_.empty() && !bind_the_toggle_command()) problem_ = "GNOME nahm das Tastenkürzel nicht an";
  }
  static void TearDownTestSuite() {
    forget_gnome_commands();
    program_.reset();
    service_.reset();
  }

  // The keys proposed for the default toggle key (modifiers only, which
  // GNOME cannot bind), Ctrl+Alt+D, and the edit key Ctrl+Alt+E.
  static bool bind_the_toggle_command() {
    core::HotkeySettings keys;
    keys.toggle = "Ctrl+Shift+Win";
    keys.prompt = "Ctrl+Alt+E";
    return enter_gnome_commands(keys, *program_, [](const auto& now) {
      return now.size() == 2 && now[0].binding == "<Control><Alt>d" && now[1].binding == "<Control><Alt>e";
    });
  }

  void SetUp() override {
    ASSERT_TRUE(in_desktop_session("gnome")) << "Kein GNOME: dieser Test läuft unter scripts/services/with-gnome";
    ASSERT_TRUE(problem_.empty()) << problem_;
  }
  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "Protokoll des Programms:\n" << program_->program().log_text() << "\n";
  }

  // Taps the bound shortcut, speaks, taps it again; the target keeps the
  // focus while the bar shows.
  void dictate_toggling(const std::string& target) {
    const auto recordings = program_->count({"Zustandswechsel", "to=\"recording\""});
    const auto idle = program_->count({"Zustandswechsel", "to=\"idle\""});
    ASSERT_TRUE(keys.tap({kKeyCtrl, kKeyAlt, kKeyD}));
    ASSERT_TRUE(
        program_->program().wait_for_log({"Zustandswechsel", "to=\"recording\""}, recordings + 1, kDictationPatience));
    ASSERT_TRUE(speak());
    EXPECT_EQ(focused_title(), target) << "die Leiste nahm dem Ziel den Fokus";
    ASSERT_TRUE(keys.tap({kKeyCtrl, kKeyAlt, kKeyD}));
    ASSERT_TRUE(program_->program().wait_for_log({"Zustandswechsel", "to=\"idle\""}, idle + 1, kDictationPatience));
    EXPECT_EQ(focused_title(), target);
  }

  DesktopKeyboard keys;
  static inline std::unique_ptr<DesktopProgram> program_;
  static inline std::string problem_;
  static inline std::unique_ptr<LoopbackLlm> service_;
};

constexpr char kTyping[] = "typing";
constexpr char kPasting[] = "clipboard";
using GnomeTyping = GnomeDictation<kTyping>;
using GnomePasting = GnomeDictation<kPasting>;
using GnomeReworking = GnomeDictation<kTyping, true>;

TEST_F(GnomeTyping, TheToggleCommandTypesTheSentenceIntoAWaylandFieldAndAnXWaylandTerminal) {
  const auto inserted = program_->count({"Text eingefügt", "verfahren=\"Typing\""});
  {
    const WaylandEntry field("Getipptes Feld");
    ASSERT_TRUE(focus_on(field.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_toggling(field.title()));
    EXPECT_TRUE(field.shows(kDictatedSentence)) << field.text();
    // The accessibility bus named the target's program.
    EXPECT_GE(program_->count({"Text wird eingefügt", "process=\"zarvo_gtk_entry\""}), 1U);
  }
  {
    const TargetWindow terminal("xterm", "Getipptes Terminal");
    ASSERT_TRUE(focus_on(terminal.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_toggling(terminal.title()));
    EXPECT_EQ(terminal.wait_for_text(kDictatedSentence), kDictatedSentence);
  }
  EXPECT_EQ(program_->count({"Text eingefügt", "verfahren=\"Typing\""}), inserted + 2);
}

// The voice bar, an XWayland window on GNOME, stays above the target and
// a maximized window under it while the target keeps the focus.
TEST_F(GnomeTyping, TheVoiceBarStaysAboveTheTargetAndTheWindowUnderItWithoutTakingTheFocus) {
  const WaylandEntry under("Fenster unter der Leiste", true);
  ASSERT_TRUE(focus_on(under.title()));
  ASSERT_EQ(shell_answer(shell_window(under.title()) + ".maximize(3); true"), "true");  // both ways
  const WaylandEntry target("Diktatziel über dem Fenster");
  ASSERT_TRUE(focus_on(target.title()));
  const auto recordings = program_->count({"Zustandswechsel", "to=\"recording\""});
  const auto idle = program_->count({"Zustandswechsel", "to=\"idle\""});
  ASSERT_TRUE(keys.tap({kKeyCtrl, kKeyAlt, kKeyD}));
  ASSERT_TRUE(
      program_->program().wait_for_log({"Zustandswechsel", "to=\"recording\""}, recordings + 1, kDictationPatience));
  const std::string bar_above =
      "(() => { const s = global.display.sort_windows_by_stacking(global.get_window_actors().map(a => "
      "a.meta_window)); const at = t => s.findIndex(w => w.get_title() == t); return at('Zarvo Dedev Diktatleiste') > "
      "Math.max(at('" +
      under.title() + "'), at('" + target.title() + "')); })()";
  EXPECT_TRUE(eventually([&] { return shell_answer(bar_above) == "true"; })) << "die Leiste liegt nicht oben";
  ASSERT_TRUE(speak());
  EXPECT_EQ(focused_title(), target.title()) << "die Leiste nahm dem Ziel den Fokus";
  ASSERT_TRUE(keys.tap({kKeyCtrl, kKeyAlt, kKeyD}));
  ASSERT_TRUE(program_->program().wait_for_log({"Zustandswechsel", "to=\"idle\""}, idle + 1, kDictationPatience));
  EXPECT_TRUE(target.shows(kDictatedSentence)) << target.text();
  EXPECT_EQ(under.text(), "");
}

// The voice bar's buttons under a real pointer on GNOME, where the bar is an
// XWayland window that must not take the focus: "Fertig" ends the
// recording and the sentence is typed into the target, the discard button
// drops a recording, also at once after the bar appeared, and a click on
// the bar beside its buttons does nothing; the target keeps the focus
// through every click.
TEST_F(GnomeTyping, TheVoiceBarsButtonsAnswerClicksWhileTheTargetKeepsTheFocus) {
  const WaylandEntry under("Fenster unter der Leiste", true);
  ASSERT_TRUE(focus_on(under.title()));
  ASSERT_EQ(shell_answer(shell_window(under.title()) + ".maximize(3); true"), "true");
  const WaylandEntry target("Ziel der Klicks");
  ASSERT_TRUE(focus_on(target.title()));
  const DesktopPointer pointer;
  const auto start_recording = [&]() -> std::optional<VoiceBarButtons> {
    const auto recordings = program_->count({"Zustandswechsel", "to=\"recording\""});
    const auto zones = program_->count({"Klickzone der Leiste"});
    if (!keys.tap({kKeyCtrl, kKeyAlt, kKeyD}) ||
        !program_->program().wait_for_log({"Zustandswechsel", "to=\"recording\""}, recordings + 1, kDictationPatience))
      return std::nullopt;
    return voice_bar_buttons(*program_, zones);
  };
  const auto idle_after = [&](std::size_t idle) {
    return program_->program().wait_for_log({"Zustandswechsel", "to=\"idle\""}, idle + 1, kDictationPatience);
  };

  {
    SCOPED_TRACE("Fertig");
    const auto idle = program_->count({"Zustandswechsel", "to=\"idle\""});
    const auto buttons = start_recording();
    ASSERT_TRUE(buttons) << program_->program().log_text();
    ASSERT_TRUE(speak());
    ASSERT_TRUE(pointer.click_at(buttons->first().x, buttons->first().y));
    EXPECT_TRUE(program_->program().wait_for_log({"Aufnahme per Knopf in der Leiste beendet"}));
    ASSERT_TRUE(idle_after(idle));
    EXPECT_TRUE(target.shows(kDictatedSentence)) << target.text();
    EXPECT_EQ(focused_title(), target.title()) << "der Klick nahm dem Ziel den Fokus";
  }
  {
    SCOPED_TRACE("Aufnahme verwerfen");
    const auto idle = program_->count({"Zustandswechsel", "to=\"idle\""});
    const auto discarded = program_->count({"Vorgang wird abgebrochen", "state=\"recording\""});
    const auto inserted = program_->count({"Text eingefügt"});
    const auto buttons = start_recording();
    ASSERT_TRUE(buttons) << program_->program().log_text();
    ASSERT_TRUE(pointer.click_at(buttons->last().x, buttons->last().y));
    EXPECT_TRUE(program_->program().wait_for_log({"Vorgang wird abgebrochen", "state=\"recording\""}, discarded + 1));
    ASSERT_TRUE(idle_after(idle));
    EXPECT_EQ(program_->count({"Text eingefügt"}), inserted);
    EXPECT_EQ(focused_title(), target.title()) << "der Klick nahm dem Ziel den Fokus";
  }
  {
    SCOPED_TRACE("neben den Knöpfen");
    const auto idle = program_->count({"Zustandswechsel", "to=\"idle\""});
    const auto discarded = program_->count({"Vorgang wird abgebrochen", "state=\"recording\""});
    const auto buttons = start_recording();
    ASSERT_TRUE(buttons) << program_->program().log_text();
    // Left of the button group, on the bar's pill, above the window under
    // the bar. Mutter hands the click to the bar's XWayland window whatever
    // its input shape, and XWayland, outside that shape, to no window: the
    // recording goes on (the discard button below still finds it running)
    // and the target keeps the focus.
    ASSERT_TRUE(pointer.click_at(buttons->zone.x - 24, buttons->first().y));
    EXPECT_EQ(focused_title(), target.title()) << "der Klick neben den Knöpfen nahm dem Ziel den Fokus";
    ASSERT_TRUE(pointer.click_at(buttons->last().x, buttons->last().y));
    EXPECT_TRUE(program_->program().wait_for_log({"Vorgang wird abgebrochen", "state=\"recording\""}, discarded + 1));
    ASSERT_TRUE(idle_after(idle));
    EXPECT_EQ(focused_title(), target.title());
    EXPECT_EQ(under.text(), "");
  }
}

// GNOME gives no program without the focus a clipboard protocol; the
// program's XWayland clipboard, which mutter hands to the Wayland window,
// carries the paste, and the user's clipboard is back afterwards.
TEST_F(GnomePasting, TheToggleCommandPastesTheSentenceIntoAWaylandFieldAndGivesTheClipboardBack) {
  ASSERT_TRUE(program_->program().wait_for_log({"Eingefügt wird über die Zwischenablage von XWayland"}));
  ASSERT_TRUE(set_clipboard_text("Vorher"));
  const auto inserted = program_->count({"Text eingefügt", "verfahren=\"Clipboard\""});
  {
    const WaylandEntry field("Eingefügtes Feld");
    ASSERT_TRUE(focus_on(field.title()));
    ASSERT_NO_FATAL_FAILURE(dictate_toggling(field.title()));
    EXPECT_TRUE(field.shows(kDictatedSentence)) << field.text();
  }
  EXPECT_EQ(program_->count({"Text eingefügt", "verfahren=\"Clipboard\""}), inserted + 1);
  EXPECT_TRUE(eventually([] { return clipboard_text() == "Vorher"; })) << clipboard_text();
}

// The edit key as GNOME's custom shortcut runs it: the selection in a GTK
// Wayland field is copied through the XWayland clipboard, the edit window
// opens, and the service's reworked text replaces the selection, pasted
// for the character the layout lacks; the user's clipboard is back
// afterwards.
TEST_F(GnomeReworking, TheEditCommandReplacesASelectionInAWaylandFieldWithTheReworkedText) {
  ASSERT_TRUE(set_clipboard_text("Vorher"));
  const WaylandEntry field("Bearbeitetes Feld");
  const Rework rework = write_and_rework(
      *program_, *service_, keys, field,
      [&] {
        return keys.tap({kKeyCtrl, kKeyAlt, kKeyE});
      },
      // GNOME does not let a window that appears without the user's input
      // take the focus; the user clicks on it.
      [] { return focus_on(kEditWindowTitle) || (click_on(kEditWindowTitle) && focus_on(kEditWindowTitle)); });
  ASSERT_TRUE(rework.problem.empty()) << rework.problem;
  const auto outcome = wait_for_insertion(*program_, rework.inserted, rework.held_back);
  ASSERT_NE(outcome, Insertion::none) << program_->program().log_text();
  if (outcome == Insertion::held_back) {
    // GNOME gave the focus back to no window when the edit window went, and
    // no program may take it there: the program says so and leaves the
    // text on the clipboard, where the user pastes it.
    EXPECT_EQ(program_->count({"Nicht eingefügt", "Der Text wurde deshalb nicht eingefügt"}), rework.held_back + 1);
    EXPECT_TRUE(eventually([] { return clipboard_text() == kReworked; })) << clipboard_text();
    ASSERT_TRUE(click_on(field.title()) && focus_on(field.title()));
    ASSERT_TRUE(keys.tap({kKeyCtrl, kKeyV}));
  } else {
    EXPECT_EQ(focused_title(), field.title());
    EXPECT_TRUE(eventually([] { return clipboard_text() == "Vorher"; })) << clipboard_text();
  }
  EXPECT_TRUE(field.shows(kReworked)) << field.text();
}

// GNOME types only what its keyboard layout carries and would drop the
// 'é' and everything after it: the typing program pastes such a text
// through the XWayland clipboard instead, exactly, and gives the user's
// clipboard back.
TEST_F(GnomeReworking, ADictationWithACharacterTheLayoutLacksIsPastedWhole) {
  ASSERT_TRUE(set_clipboard_text("Vorher"));
  const auto pasted = program_->count({"Text eingefügt", "verfahren=\"Clipboard\""});
  const WaylandEntry field("Feld ohne é im Layout");
  ASSERT_TRUE(focus_on(field.title()));
  ASSERT_NO_FATAL_FAILURE(dictate_toggling(field.title()));
  EXPECT_TRUE(field.shows(kReworked)) << field.text();
  EXPECT_GE(program_->count({"Das Tastaturlayout hat nicht jedes Zeichen des Textes"}), 1U);
  EXPECT_EQ(program_->count({"Text eingefügt", "verfahren=\"Clipboard\""}), pasted + 1);
  EXPECT_TRUE(eventually([] { return clipboard_text() == "Vorher"; })) << clipboard_text();
}

}  // namespace
}  // namespace zarvo::testing
