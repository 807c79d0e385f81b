#pragma once
// Helpers of the tests that run beside a real desktop (scripts/services/
// with-kwin, with-gnome): the program started as the desktop's user, the
// desktop's keyboard, and the desktop's own answer which window has the
// focus (KWin scripting, the GNOME Shell's Eval), asked only by the tests.
// gtest, then what Xlib's macros would break.
#include <gtest/gtest.h>

#include "app/desktop_program.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/wayland_desktop.hpp"

namespace zarvo::testing {

inline bool in_desktop_session(const char* desktop) { return environment_value("ZARVO_DESKTOP") == desktop; }

inline std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Quotes a word for sh.
inline std::string shell_word(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `command` (sh) as the desktop's user, in the desktop's environment.
inline std::string as_desktop_user(const std::string& command) {
  const std::string user = environment_value("ZARVO_DESKTOP_USER");
  const std::string env = "env HOME=" + shell_word(environment_value("ZARVO_DESKTOP_HOME")) +
                          " XDG_RUNTIME_DIR=" + shell_word(environment_value("ZARVO_DESKTOP_RUNTIME")) + " sh -c " +
                          shell_word(command);
  if (user.empty()) return env;
  return "setpriv --reuid=" + user + " --regid=" + user + " --init-groups -- " + env;
}

// The desktop's keyboard (scripts/services/desktop-keys.py): evdev key codes
// pressed and let go, each acknowledged once the desktop took it.
class DesktopKeyboard {
 public:
  bool press(std::initializer_list<int> codes) const {
    for (const int code : codes)
      if (!send(code, true)) return false;
    return true;
  }
  bool release(std::initializer_list<int> codes) const {
    for (auto code = std::rbegin(codes); code != std::rend(codes); ++code)
      if (!send(*code, false)) return false;
    return true;
  }
  bool tap(std::initializer_list<int> codes) const { return press(codes) && release(codes); }

 private:
  bool send(int code, bool pressed) const {
    static std::atomic<int> next{0};
    const std::string id = "k" + std::to_string(::getpid()) + "_" + std::to_string(++next);
    {
      std::ofstream fifo(environment_value("ZARVO_DESKTOP_KEYS"));
      fifo << id << ' ' << code << ' ' << (pressed ? 1 : 0) << '\n';
    }
    const std::filesystem::path acks = environment_value("ZARVO_DESKTOP_KEY_ACKS");
    return eventually([&] { return read_whole(acks).find("\n" + id + "\n") != std::string::npos; });
  }
};

inline constexpr int kKeyCtrl = 29;
inline constexpr int kKeyAlt = 56;
inline constexpr int kKeyD = 32;
inline constexpr int kKeyH = 35;
inline constexpr int kKeyE = 18;

// The title of the window with the keyboard focus, as the desktop itself
// knows it; empty when none has it or the desktop does not answer.
inline std::string focused_title() {
  if (in_desktop_session("gnome")) {
    const std::string answer = run_output(
        "gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval "
        "'global.display.focus_window ? global.display.focus_window.get_title() : \"\"' 2>/dev/null");
    // (true, '"title"')
    const auto open = answer.find("'\"");
    const auto close = answer.rfind("\"'");
    if (answer.find("(true") != 0 || open == std::string::npos || close <= open) return {};
    return answer.substr(open + 2, close - open - 2);
  }
  // KWin prints a script's output into its log; a marker finds this run's.
  static std::atomic<int> asked{0};
  const std::string marker = "zarvo-focus-" + std::to_string(::getpid()) + "-" + std::to_string(++asked);
  const std::filesystem::path script =
      std::filesystem::path(environment_value("ZARVO_DESKTOP_HOMES")) / (marker + ".js");
  std::ofstream(script) << "print('" << marker
                        << "=' + (workspace.activeClient ? workspace.activeClient.caption : ''));\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
  const std::string gdbus = "gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.";
  (void)run_output(gdbus + "loadScript " + shell_word(script.string()) + " " + marker + " >/dev/null 2>&1; " + gdbus +
                   "start >/dev/null 2>&1");
  std::string title;
  (void)eventually([&] {
    const std::string log = read_whole(environment_value("ZARVO_DESKTOP_LOG"));
    const auto at = log.find(marker + "=");
    if (at == std::string::npos) return false;
    const auto start = at + marker.size() + 1;
    title = log.substr(start, log.find('\n', start) - start);
    return true;
  });
  (void)run_output(gdbus + "unloadScript " + marker + " >/dev/null 2>&1");
  std::filesystem::remove(script);
  return title;
}

// Gives the window `title` the focus as a user's click does (GNOME's
// Shell, asked by the test): a headless GNOME focuses no window that
// appears without a user's input.
inline bool click_on(const std::string& title) {
  const std::string script =
      "const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() == " + std::string("\"") +
      title + "\"); if (w) w.activate(global.get_current_time()); !!w";
  return eventually([&] {
    return run_output("gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval " +
                      shell_word(script) + " 2>/dev/null")
               .find("'true'") != std::string::npos;
  });
}

// Waits until the desktop gives `title` the focus.
inline bool focus_on(const std::string& title) {
  return eventually([&] { return focused_title() == title; });
}

// A Qt 5 line edit as a Wayland client (tests/support/qt_line_edit.py),
// logging its text as the GTK field does.
class QtWaylandField {
 public:
  explicit QtWaylandField(std::string title)
      : title_(std::move(title)), log_(folder_.path() / "entry.log"),
        child_({"env", "ZARVO_QT_PLATFORM=wayland", "ZARVO_ENTRY_LOG=" + log_.string(), "/usr/bin/python3",
                std::string(paths::source_dir) + "/tests/support/qt_line_edit.py", "5", title_}) {}
  const std::string& title() const { return title_; }
  // The text after its last change.
  std::string text() const {
    const std::string log = read_whole(log_);
    const auto end = log.size() > 0 && log.back() == '\n' ? log.size() - 1 : log.size();
    const auto start = log.rfind('\n', end == 0 ? 0 : end - 1);
    const std::string line =
        log.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
    const auto tab = line.find('\t');
    return tab == std::string::npos ? std::string() : line.substr(tab + 1);
  }
  bool shows(const std::string& expected) const {
    return eventually([&] { return text() == expected; });
  }

 private:
  std::string title_;
  TempDir folder_;
  std::filesystem::path log_;
  Child child_;
};

}  // namespace zarvo::testing
