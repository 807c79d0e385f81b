// A held-key dictation as a sway user has it: the program runs as a Wayland
// client of the desktop's user, sway's key bindings call its remote control
// (`--diktat-start` on the press, `--diktat-stop` on the release), the keys
// are held on a virtual keyboard, the sentence is spoken into the
// microphone, and the exact text arrives in a Wayland-native window, typed
// and pasted, with the user's clipboard back afterwards and the bar shown as
// a layer surface. Three rounds in a row. With sway's XWayland on, as on a
// user's desktop, the same holds for X programs: an xterm typed into and a
// GTK field of an X program pasted into.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "app/desktop_program.hpp"

#include <unistd.h>

#include <functional>
#include <iostream>

#include "platform/virtual_keys.hpp"
#include "platform/wayland_desktop.hpp"

namespace zarvo::testing {
namespace {

// A second name of the text field's program: its windows get this
// application id, which the settings list among the programs typed into.
constexpr const char* kTypedProgram = "zarvo_getippt";

// sway's user, who gets XWayland's display in every program sway starts.
DesktopUser sway_user() {
  return {environment_value("ZARVO_SWAY_USER"),
          environment_value("ZARVO_SWAY_RUNTIME"),
          {"DISPLAY=" + environment_value("ZARVO_SWAY_X_DISPLAY")}};
}

// The desktop user's command line: XWayland lets only that user in.
std::vector<std::string> as_desktop_user(std::vector<std::string> command) {
  const std::string user = environment_value("ZARVO_SWAY_USER");
  std::vector<std::string> line;
  if (!user.empty()) line = {"setpriv", "--reuid=" + user, "--regid=" + user, "--init-groups", "--"};
  line.insert(line.end(), {"env", "DISPLAY=" + environment_value("ZARVO_SWAY_X_DISPLAY")});
  line.insert(line.end(), command.begin(), command.end());
  return line;
}

// An X program under XWayland as the desktop's user, with a folder it may
// write what arrived into.
class XWaylandTarget {
 public:
  // `command` gets the file it reports into.
  XWaylandTarget(std::string title, const std::function<std::vector<std::string>(const std::string&)>& command)
      : title_(std::move(title)), received_(prepared_folder() / "received"),
        child_(as_desktop_user(command(received_.string()))) {}

  // Waits until the compositor has put it in front.
  bool in_front(platform::ForegroundWindow& windows) const {
    return eventually([&] {
      const auto facts = windows.foreground();
      return facts && facts->title == title_;
    });
  }
  std::string received() const {
    std::ifstream in(received_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

 private:
  std::filesystem::path prepared_folder() {
    const std::string user = environment_value("ZARVO_SWAY_USER");
    if (!user.empty() && std::system(("chown '" + user + ":' '" + folder_.path().string() + "'").c_str()) != 0)
      ADD_FAILURE() << "Der Ordner liess sich nicht übergeben";
    return folder_.path();
  }
  std::string title_;
  TempDir folder_;
  std::filesystem::path received_;
  Child child_;
};

// The last text of the test field's log (see WaylandEntry).
std::string last_entry_text(const std::string& log) {
  const auto line_start = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
  const std::string line = log.substr(line_start == std::string::npos ? 0 : line_start + 1);
  const auto tab = line.find('\t');
  return tab == std::string::npos || line.size() < tab + 2 ? std::string()
                                                           : line.substr(tab + 1, line.size() - tab - 2);
}

bool sway(const std::string& command) { return std::system(("swaymsg '" + command + "' >/dev/null").c_str()) == 0; }

std::string sway_log() {
  std::ifstream in(environment_value("ZARVO_SWAY_LOG"));
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class SwayDictation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    program_ = std::make_unique<DesktopProgram>(sway_user());
    problem_ = program_->start(
        settings_with_input(
            R"({"method":"clipboard","onTargetChanged":"keep","restoreClipboard":true,"typingApps":[")" +
            std::string(kTypedProgram) + R"("]})"),
        {{"Texteingabe über den Wayland-Compositor", "einfuegen=true", "fensterliste=true"},
         {"Weg der Diktattaste", "fernbedienung"},
         {"Erkennung aufgewärmt"}});
    // Push to talk as the README tells sway users to bind it, on the
    // default keys (Ctrl+Win), which the X11 hook inside XWayland knows too.
    if (problem_.empty() && !(sway("bindsym --no-repeat Ctrl+Super_L exec " + program_->remote("--diktat-start")) &&
                              sway("bindsym --release Ctrl+Super_L exec " + program_->remote("--diktat-stop"))))
      problem_ = "sway nahm die Tastenbelegung nicht an";
  }
  static void TearDownTestSuite() {
    (void)sway("unbindsym --release Ctrl+Super_L");
    (void)sway("unbindsym Ctrl+Super_L");
    program_.reset();
  }
  void SetUp() override {
    ASSERT_FALSE(environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty())
        << "Keine Sway-Sitzung: dieser Test läuft unter scripts/services/with-sway";
    ASSERT_TRUE(problem_.empty()) << problem_;
    ASSERT_TRUE(parts.ready());
  }
  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "Protokoll des Programms:\n" << program().log_text() << "\n";
  }

  static const RunningProgram& program() { return program_->program(); }

  // Holds Ctrl+Win on the virtual keyboard while the sentence is spoken,
  // lets go, and waits until the dictation has ended.
  void dictate_holding_the_keys() {
    const auto recordings = program().count({"Zustandswechsel", "to=\"recording\""});
    const auto idle = program().count({"Zustandswechsel", "to=\"idle\""});
    const platform::KeyInput press[] = {platform::key_down(platform::kVkControl),
                                        platform::key_down(platform::kVkLeftWin)};
    ASSERT_EQ(parts.keys->send(press), std::size(press));
    ASSERT_TRUE(program().wait_for_log({"Zustandswechsel", "to=\"recording\""}, recordings + 1, kDictationPatience));
    ASSERT_TRUE(speak());
    const platform::KeyInput release[] = {platform::key_up(platform::kVkLeftWin),
                                          platform::key_up(platform::kVkControl)};
    ASSERT_EQ(parts.keys->send(release), std::size(release));
    ASSERT_TRUE(program().wait_for_log({"Zustandswechsel", "to=\"idle\""}, idle + 1, kDictationPatience));
  }

  WaylandParts parts;
  TempDir folder;
  static inline std::unique_ptr<DesktopProgram> program_;
  static inline std::string problem_;
};

TEST_F(SwayDictation, HeldKeysInsertTheSpokenTextTypedAndPastedThreeTimesInARow) {
  const auto typed_program = folder.path() / kTypedProgram;
  std::filesystem::create_symlink(gtk_entry_program(), typed_program);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("Runde " + std::to_string(round));
    const std::string before = "Vorher " + std::to_string(round);
    const testing::WlCopy other("text/plain;charset=utf-8", before, folder.path() / "vorher");
    ASSERT_TRUE(other.owns());

    const auto typed_before = program().count({"Text eingefügt", "verfahren=\"Typing\"", kTypedProgram});
    {
      const WaylandEntry typed("Getipptes Ziel", false, typed_program.string());
      ASSERT_TRUE(typed.in_front(*parts.windows));
      ASSERT_NO_FATAL_FAILURE(dictate_holding_the_keys());
      EXPECT_TRUE(typed.shows(kDictatedSentence)) << typed.text();
    }
    EXPECT_EQ(program().count({"Text eingefügt", "verfahren=\"Typing\"", kTypedProgram}), typed_before + 1);

    const auto pasted_before = program().count({"Text eingefügt", "verfahren=\"Clipboard\"", "zarvo_gtk_entry"});
    {
      const WaylandEntry pasted("Eingefügtes Ziel");
      ASSERT_TRUE(pasted.in_front(*parts.windows));
      ASSERT_NO_FATAL_FAILURE(dictate_holding_the_keys());
      EXPECT_TRUE(pasted.shows(kDictatedSentence)) << pasted.text();
    }
    EXPECT_EQ(program().count({"Text eingefügt", "verfahren=\"Clipboard\"", "zarvo_gtk_entry"}), pasted_before + 1);
    EXPECT_EQ(wl_paste(), before);
  }
  // The bar went up as a layer surface of its own namespace, never as a
  // window among the others.
  EXPECT_NE(sway_log().find("zarvo-voicebar"), std::string::npos);
  EXPECT_EQ(run_output("swaymsg -t get_tree").find("Zarvo Dedev Diktatleiste"), std::string::npos);
}

// X programs under XWayland get exactly the sentence: xterm, which has no
// paste key, typed; an X program's GTK field pasted, through sway's bridge
// between the Wayland clipboard and the X one. The X11 hook inside XWayland
// sees the held keys too and must not start or end anything of its own.
TEST_F(SwayDictation, XWaylandProgramsGetTheSpokenTextTypedAndPastedThreeTimesInARow) {
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("Runde " + std::to_string(round));
    const std::string before = "Vorher X " + std::to_string(round);
    const testing::WlCopy other("text/plain;charset=utf-8", before, folder.path() / "vorher");
    ASSERT_TRUE(other.owns());
    const auto recordings = program().count({"Zustandswechsel", "to=\"recording\""});

    const auto typed_before = program().count({"Text eingefügt", "verfahren=\"Typing\"", "xterm"});
    {
      const XWaylandTarget xterm("X-Terminal", [](const std::string& received) {
        return std::vector<std::string>{"xterm", "-u8", "-T", "X-Terminal",
                                        "-e",    "sh",  "-c", "stty -icanon -echo; exec cat > '" + received + "'"};
      });
      ASSERT_TRUE(xterm.in_front(*parts.windows));
      ASSERT_NO_FATAL_FAILURE(dictate_holding_the_keys());
      EXPECT_TRUE(eventually([&] { return xterm.received() == kDictatedSentence; })) << xterm.received();
    }
    EXPECT_EQ(program().count({"Text eingefügt", "verfahren=\"Typing\"", "xterm"}), typed_before + 1);

    const auto pasted_before = program().count({"Text eingefügt", "verfahren=\"Clipboard\""});
    {
      const XWaylandTarget entry("X-Feld", [](const std::string& received) {
        return std::vector<std::string>{"env", "GDK_BACKEND=x11", "ZARVO_ENTRY_LOG=" + received, gtk_entry_program(),
                                        "X-Feld"};
      });
      ASSERT_TRUE(entry.in_front(*parts.windows));
      ASSERT_NO_FATAL_FAILURE(dictate_holding_the_keys());
      EXPECT_TRUE(eventually([&] { return last_entry_text(entry.received()) == kDictatedSentence; }))
          << entry.received();
    }
    EXPECT_EQ(program().count({"Text eingefügt", "verfahren=\"Clipboard\""}), pasted_before + 1);
    EXPECT_EQ(wl_paste(), before);
    EXPECT_EQ(program().count({"Zustandswechsel", "to=\"recording\""}), recordings + 2)
        << "one recording per held press, none of the hook's own";
  }
}

}  // namespace
}  // namespace zarvo::testing
