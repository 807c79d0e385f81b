// A dictation as a GNOME user has it: gnome-shell headless with XWayland
// (scripts/services/with-gnome), the program as the desktop's user, its
// toggle command entered as a GNOME custom shortcut by the key tab's button (GNOME 43 has no
// GlobalShortcuts portal and reports only the press of its own shortcuts),
// the desktop's remote-desktop dialog accepted once, and the exact text
// typed into a Wayland-native GTK field and an XWayland xterm while the
// target keeps the focus.
#include "app/desktop_session.hpp"

#include <pwd.h>
#include <sys/wait.h>

#include <iostream>

#include "commands/desktop_shortcuts.hpp"
#include "platform/freedesktop/gnome_shortcut_commands.hpp"

namespace zarvo::testing {
namespace {

constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";

bool gsettings(const std::string& arguments) {
  return std::system(as_desktop_user("gsettings " + arguments + " >/dev/null").c_str()) == 0;
}

// One program per insertion method, each asking the desktop anew, as
// GNOME 43 asks at every start: GNOME names no window in front, so the
// method cannot follow the target.
template <const char* kMethod>
class GnomeDictation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!in_desktop_session("gnome")) return;
    program_ = std::make_unique<DesktopProgram>();
    problem_ = program_->start(settings_with_input(std::string(R"({"method":")") + kMethod +
                                                   R"(","onTargetChanged":"keep","restoreClipboard":true})"));
    // Ready before anyone answered the desktop's dialog.
    if (problem_.empty() && program_->count({"Tastatur des Portals bereit"}) != 0)
      problem_ = "Das Portal fragte nicht, oder der Start wartete auf den Dialog";
    if (problem_.empty()) problem_ = accept_the_dialog();
    if (problem_.empty() && !bind_the_toggle_command()) problem_ = "GNOME nahm das Tastenkürzel nicht an";
  }
  static void TearDownTestSuite() {
    (void)gsettings(std::string("reset ") + kMediaKeys + " custom-keybindings");
    program_.reset();
  }

  // The remote-desktop dialog as a user answers it: the switch "Allow
  // remote interaction" on, then Share.
  static std::string accept_the_dialog() {
    if (!click_on("Remote desktop") || !focus_on("Remote desktop"))
      return "Kein Dialog des Desktops erschienen; das Protokoll:\n" + program_->program().log_text();
    const DesktopKeyboard keys;
    // At a user's pace: the dialog's widgets follow the keys one by one.
    for (const int key : {15, 57, 15, 15, 57}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!keys.tap({key})) return "Tasten für den Dialog nicht angenommen";
    }
    if (!program_->program().wait_for_log({"Tastatur des Portals bereit"}))
      return "Die Tastatur des Portals wurde nicht frei; das Protokoll:\n" + program_->program().log_text();
    return {};
  }

  // What the key tab's button does: the toggle command entered as a GNOME
  // custom shortcut, with the key proposed for the default toggle key
  // (modifiers only, which GNOME cannot bind), Ctrl+Alt+D. Done as the
  // desktop's user, whose settings database it is.
  static bool bind_the_toggle_command() {
    const pid_t child = fork();
    if (child == 0) {
      const std::string user = environment_value("ZARVO_DESKTOP_USER");
      if (!user.empty()) {
        const passwd* entry = getpwnam(user.c_str());
        if (entry == nullptr || setgid(entry->pw_gid) != 0 || setuid(entry->pw_uid) != 0) _exit(2);
      }
      const std::string home = environment_value("ZARVO_DESKTOP_HOME");
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", environment_value("ZARVO_DESKTOP_RUNTIME").c_str(), 1);
      platform::GnomeShortcutCommands gnome;
      core::HotkeySettings keys;
      keys.toggle = "Ctrl+Shift+Win";
      const auto entered = gnome.enter(commands::remote_shortcut_commands(keys, program_->remote("")));
      _exit(entered && gnome.entered().size() == 1 && gnome.entered()[0].binding == "<Control><Alt>d" ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
};

constexpr char kTyping[] = "typing";
constexpr char kPasting[] = "clipboard";
using GnomeTyping = GnomeDictation<kTyping>;
using GnomePasting = GnomeDictation<kPasting>;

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

}  // namespace
}  // namespace zarvo::testing
