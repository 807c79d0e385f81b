#pragma once
// The program as a user runs it, in the private desktop of
// scripts/services/with-acceptance: its own executable with a fresh data
// folder, the generated model installed as the catalogue model it stands in
// for, keys from the X server's own keyboard device, speech played into the
// microphone, and real target windows that tell what arrived in them.

// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/running_program.hpp"
#include "platform/x11_desktop.hpp"
#include "speech/models/model_catalogue.hpp"
#include "support/build_paths.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::testing {

// What the generated model hears in every stretch of speech.
inline constexpr const char* kDictatedSentence = "Hallo Welt, das ist ein Test.";
inline constexpr auto kDictationPatience = std::chrono::minutes(4);
// The catalogue row the generated model stands in for: the smallest one.
inline constexpr const char* kStandInModel = "large-v3-turbo-q5_0";

inline std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Fails the test (never skips it) outside the acceptance session.
inline void require_acceptance_session() {
  ASSERT_FALSE(environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty())
      << "Keine Abnahme-Sitzung: diese Tests laufen unter scripts/services/with-acceptance";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  // As root every window would count as the program's own.
  ASSERT_NE(geteuid(), 0u) << "Die Abnahme läuft als gewöhnlicher Benutzer: scripts/services/as-acceptance-user";
}

// Plays the German sample into the microphone, in real time; returns once
// it has been heard.
inline bool speak() {
  const std::string command = "paplay --device=" + environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK") + " " +
                              environment_value("ZARVO_ACCEPTANCE_SPEECH");
  return std::system(command.c_str()) == 0;
}

inline std::filesystem::path speech_asset(const std::string& name) {
  return std::filesystem::path(zarvo::testing::paths::source_dir) / ".deps" / "speech" / "models" / name;
}

// The model file and its check mark, as a finished download leaves them;
// the file is a link to the generated model of the catalogue file's size.
inline void install_model(const std::filesystem::path& models_dir, const speech::ModelEntry& entry,
                          const std::filesystem::path& file) {
  std::filesystem::create_directories(models_dir);
  std::filesystem::create_symlink(file, models_dir / entry.file_name);
  std::ofstream(models_dir / (entry.file_name + ".sha256"), std::ios::binary) << entry.sha256;
}

// A key combination held on the hardware keyboard, e.g. {Control_L, Super_L}.
class Keys {
 public:
  explicit Keys(std::vector<KeySym> combination) : combination_(std::move(combination)) {}
  void press(HardwareKeyboard& keyboard) const {
    for (KeySym key : combination_) keyboard.key(key, true);
  }
  void release(HardwareKeyboard& keyboard) const {
    for (auto key = combination_.rbegin(); key != combination_.rend(); ++key) keyboard.key(*key, false);
  }
  void tap(HardwareKeyboard& keyboard) const {
    press(keyboard);
    release(keyboard);
  }

 private:
  std::vector<KeySym> combination_;
};

inline const Keys kDictationKey{{XK_Control_L, XK_Super_L}};
inline const Keys kToggleKey{{XK_Control_L, XK_Shift_L, XK_Super_L}};
inline const Keys kEditKey{{XK_Control_L, XK_Alt_L, XK_Super_L}};
inline const Keys kSelectAll{{XK_Control_L, XK_a}};

// Whether a window of the program (the edit window, say) has the focus.
inline bool program_window_in_front() {
  auto windows = platform::X11ForegroundWindow::open();
  if (!windows) return false;
  const auto target = input::capture_target(**windows);
  return target && target->exe == program_path().filename().string();
}

// The settings of a dictation program: the stand-in model, no desktop
// notifications, `input` (a JSON object) for the insertion and `more`
// (further members of the settings object, each with its comma in front).
// The thread counts stay at the user's defaults.
inline std::string settings_with_input(const std::string& input, const std::string& more = "") {
  return R"({"whisper":{"model":")" + std::string(kStandInModel) +
         R"("},"general":{"showNotifications":false},"input":)" + input + more + "}";
}

// Puts the stand-in speech model and the voice-activity model into the
// program's data folder; empty when done, else what is missing.
inline std::string install_test_models(const std::filesystem::path& data_dir) {
  const auto& catalogue = speech::builtin_catalogue();
  const auto whisper = catalogue.find_model(kStandInModel);
  const auto vad = catalogue.find_model("silero-v6.2.0");
  const auto model = speech_asset("test-whisper-" + std::to_string(whisper->size_bytes) + ".bin");
  if (!std::filesystem::exists(model)) return "Testmodell fehlt (scripts/setup erzeugt es): " + model.string();
  install_model(data_dir / "models", *whisper, model);
  install_model(data_dir / "models", *vad, speech_asset(vad->file_name));
  return {};
}

// How the program is started: which executable, with what added to its
// environment, what goes into its home and data folders first, and whether
// the main window stays hidden (shown, it takes the focus from the targets).
struct ProgramStart {
  std::filesystem::path program = program_path();
  std::vector<std::string> environment = {};
  std::function<void(const std::filesystem::path& home)> prepare_home = {};
  std::function<void(const std::filesystem::path& data_dir)> prepare_data = {};
  bool hidden = true;
  // The log line that says the program is ready to dictate.
  std::string ready = "Erkennung aufgewärmt";
};

// The program with a data folder of its own, the model in place and the
// given settings (a JSON object; what it leaves out keeps its default).
class DictationProgram {
 public:
  explicit DictationProgram(const std::string& settings_json, const ProgramStart& how = {}) : program_(how.program) {
    problem_ = install_test_models(program_.data_dir());
    if (!problem_.empty()) return;
    program_.write_settings(settings_json);
    if (how.prepare_home) how.prepare_home(program_.home());
    if (how.prepare_data) how.prepare_data(program_.data_dir());
    const auto arguments = how.hidden ? std::vector<std::string>{"--hidden"} : std::vector<std::string>{};
    if (!program_.start(arguments, {}, how.environment)) {
      problem_ = "Programm startet nicht";
    } else if (!wait_for_count({"Tastaturhook aktiv"}, 1) || !wait_for_count({how.ready}, 1)) {
      problem_ = "Programm wurde nicht bereit; sein Protokoll:\n" + program_.log_text();
    }
  }

  // Empty when the program is ready (`ProgramStart::ready`) and its keys are.
  const std::string& problem() const { return problem_; }
  const RunningProgram& program() const { return program_; }

  std::size_t count(const std::vector<std::string>& parts) const { return program_.count(parts); }
  std::size_t idle_count() const { return count({"Zustandswechsel", "to=\"idle\""}); }
  std::size_t recording_count() const { return count({"Zustandswechsel", "to=\"recording\""}); }
  // Recognition runs at the machine's pace: a loaded machine may take many
  // times as long as an idle one, so this waits up to kDictationPatience.
  bool wait_for_count(const std::vector<std::string>& parts, std::size_t at_least) const {
    return program_.wait_for_log(parts, at_least, kDictationPatience);
  }

 private:
  RunningProgram program_;
  std::string problem_;
};

// A window that reports what arrived in it: a GTK text field (`gtk`; `gtk
// sandboxed` in a PID namespace of its own, as Flatpak runs programs), a Qt
// line edit (`qt5`, `qt6`; `qt5 read-only` takes no paste, `qt5 pty` holds a
// pseudo-terminal open like a program with a terminal panel), or a terminal
// running `cat` without line buffering (`xterm`, `lxterminal`,
// `gnome-terminal`, `xfce4-terminal`, `terminator`).
class TargetWindow {
 public:
  TargetWindow(const std::string& kind, const std::string& title)
      : title_(title), received_(folder_.path() / "received") {
    if (kind.starts_with("gtk") || kind.starts_with("qt")) {
      std::vector<std::string> command;
      if (kind == "gtk sandboxed")
        command = {"bwrap", "--dev-bind", "/", "/", "--unshare-pid", "--proc", "/proc", "--die-with-parent"};
      if (kind.starts_with("gtk")) {
        command.insert(command.end(), {gtk_entry_program(), title});
      } else {
        command = {"python3", std::string(paths::source_dir) + "/tests/support/qt_line_edit.py", kind.substr(2, 1),
                   title};
        if (kind.size() > 4) command.push_back(kind.substr(4));
      }
      setenv("ZARVO_ENTRY_LOG", received_.c_str(), 1);
      window_.emplace(command);
      unsetenv("ZARVO_ENTRY_LOG");
      entry_ = true;
      return;
    }
    const std::string shell = "stty -icanon -echo; exec cat > '" + received_.string() + "'";
    if (kind == "xterm") {
      window_.emplace(std::vector<std::string>{"xterm", "-u8", "-T", title, "-e", "sh", "-c", shell});
    } else if (kind == "gnome-terminal") {
      // The command only asks the terminal server for a window. A server of
      // the test's own, which wants a UTF-8 locale, ends with its windows.
      server_.emplace(std::vector<std::string>{"env", "LANG=C.UTF-8", "/usr/libexec/gnome-terminal-server"});
      (void)eventually([] {
        return run_output(
                   "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                   "org.freedesktop.DBus.NameHasOwner string:org.gnome.Terminal 2>/dev/null")
                   .find("boolean true") != std::string::npos;
      });
      window_.emplace(std::vector<std::string>{"env", "LANG=C.UTF-8", "gnome-terminal", "--title=" + title, "--", "sh",
                                               "-c", shell});
    } else if (kind == "xfce4-terminal") {
      window_.emplace(
          std::vector<std::string>{"xfce4-terminal", "--disable-server", "--title=" + title, "-x", "sh", "-c", shell});
    } else if (kind == "terminator") {
      window_.emplace(std::vector<std::string>{"terminator", "-u", "-T", title, "-x", "sh", "-c", shell});
    } else {
      window_.emplace(
          std::vector<std::string>{"lxterminal", "--no-remote", "--title=" + title, "-e", "sh -c \"" + shell + "\""});
    }
  }

  const std::string& title() const { return title_; }
  // In front, and for a terminal its command already reading: a terminal
  // maps its window before its child runs, and keys sent before that land
  // nowhere a user would type.
  bool active() const {
    return wait_for_active(title_).has_value() &&
           (entry_ || eventually([this] { return std::filesystem::exists(received_); }));
  }

  // Everything that arrived so far.
  std::string text() const {
    std::ifstream in(received_, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    if (!entry_) return content;
    const auto last_line = content.rfind('\n', content.size() >= 2 ? content.size() - 2 : 0);
    const std::string line = content.substr(last_line == std::string::npos ? 0 : last_line + 1);
    const auto tab = line.find('\t');
    return tab == std::string::npos ? std::string() : line.substr(tab + 1, line.size() - tab - 2);
  }

  // The monotonic time at which the text field first held `text` (GTK only).
  std::optional<std::chrono::steady_clock::time_point> arrival_of(const std::string& text) const {
    std::ifstream in(received_);
    for (std::string line; std::getline(in, line);) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos && line.substr(tab + 1) == text)
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(std::stoll(line.substr(0, tab))));
    }
    return std::nullopt;
  }

  // Waits up to 10 s for exactly `expected`; gives what is there then.
  std::string wait_for_text(const std::string& expected) const {
    for (int i = 0; i < 1000 && text() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text();
  }

 private:
  TempDir folder_;
  std::string title_;
  std::filesystem::path received_;
  bool entry_ = false;
  std::optional<Child> server_;
  std::optional<Child> window_;
};

// Brings a window to the front the way a user's click does.
inline bool activate(const TargetWindow& window) {
  const std::string command = "xdotool search --name '^" + window.title() + "$' windowactivate >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && window.active();
}

inline bool set_clipboard_text(const std::string& text) {
  const std::string command = "printf '%s' '" + text + "' | xclip -selection clipboard -i >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 &&
         eventually([&] { return run_output("xclip -selection clipboard -o 2>/dev/null") == text; });
}

inline std::string clipboard_text() { return run_output("xclip -selection clipboard -o 2>/dev/null"); }

}  // namespace zarvo::testing
