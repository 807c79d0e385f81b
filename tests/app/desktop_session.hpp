#pragma once
// Helpers of the tests that run beside a real desktop (scripts/services/
// with-kwin, with-gnome): the program started as the desktop's user, the
// desktop's keyboard, and the desktop's own answer which window has the
// focus (KWin scripting, the GNOME Shell's Eval), asked only by the tests.
// gtest, then what Xlib's macros would break.
#include <gtest/gtest.h>

#include "acceptance/dictation_desktop.hpp"
#include "acceptance/loopback_llm.hpp"
#include "app/desktop_program.hpp"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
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

// Hands one line to the tests' keyboard and pointer (scripts/services/
// desktop-keys.py) and waits until the desktop took it.
inline bool send_to_desktop(const std::string& command) {
  static std::atomic<int> next{0};
  const std::string id = "k" + std::to_string(::getpid()) + "_" + std::to_string(++next);
  {
    std::ofstream fifo(environment_value("ZARVO_DESKTOP_KEYS"));
    fifo << id << ' ' << command << '\n';
  }
  const std::filesystem::path acks = environment_value("ZARVO_DESKTOP_KEY_ACKS");
  return eventually([&] { return read_whole(acks).find("\n" + id + "\n") != std::string::npos; });
}

// The desktop's keyboard: evdev key codes pressed and let go, each
// acknowledged once the desktop took it.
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
  static bool send(int code, bool pressed) {
    return send_to_desktop(std::to_string(code) + ' ' + (pressed ? "1" : "0"));
  }
};

inline constexpr int kKeyCtrl = 29;
inline constexpr int kKeyAlt = 56;
inline constexpr int kKeyD = 32;
inline constexpr int kKeyH = 35;
inline constexpr int kKeyE = 18;

// What a KWin script makes of `expression` (KWin scripting, asked by the
// test); empty when KWin did not answer. KWin prints a script's output into
// its log; a marker finds this run's.
inline std::string kwin_answer(const std::string& expression) {
  static std::atomic<int> asked{0};
  const std::string marker = "zarvo-ask-" + std::to_string(::getpid()) + "-" + std::to_string(++asked);
  const std::filesystem::path script =
      std::filesystem::path(environment_value("ZARVO_DESKTOP_HOMES")) / (marker + ".js");
  std::ofstream(script) << "print('" << marker << "=' + (" << expression << "));\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
  const std::string gdbus = "gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.";
  (void)run_output(gdbus + "loadScript " + shell_word(script.string()) + " " + marker + " >/dev/null 2>&1; " + gdbus +
                   "start >/dev/null 2>&1");
  std::string answer;
  (void)eventually([&] {
    const std::string log = read_whole(environment_value("ZARVO_DESKTOP_LOG"));
    const auto at = log.find(marker + "=");
    if (at == std::string::npos) return false;
    const auto start = at + marker.size() + 1;
    answer = log.substr(start, log.find('\n', start) - start);
    return true;
  });
  (void)run_output(gdbus + "unloadScript " + marker + " >/dev/null 2>&1");
  std::filesystem::remove(script);
  return answer;
}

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
  return kwin_answer("workspace.activeClient ? workspace.activeClient.caption : ''");
}

// What GNOME's Shell answers to `script` (its Eval, in unsafe mode), without
// the quotes of a string; none when it refused or failed.
inline std::optional<std::string> shell_answer(const std::string& script) {
  const std::string answer = run_output(
      "gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m "
      "org.gnome.Shell.Eval " +
      shell_word(script) + " 2>/dev/null");
  // (true, '"text"') or (true, 'true')
  if (answer.find("(true, '") != 0) return std::nullopt;
  std::string value = answer.substr(8, answer.rfind("')") - 8);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// A script's expression for the shell's window titled `title`.
inline std::string shell_window(const std::string& title) {
  return "global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() == \"" + title + "\")";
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

inline constexpr int kButtonLeft = 272;

// Where the desktop's pointer is, in its logical pixels, as the desktop
// itself knows it; none when it does not answer.
inline std::optional<platform::PointerPosition> pointer_on_desktop() {
  const std::string answer = in_desktop_session("gnome")
                                 ? shell_answer("global.get_pointer().slice(0, 2).join(',')").value_or("")
                                 : kwin_answer("workspace.cursorPos.x + ',' + workspace.cursorPos.y");
  platform::PointerPosition at;
  if (std::sscanf(answer.c_str(), "%lf,%lf", &at.x, &at.y) != 2) return std::nullopt;
  return at;
}

// The desktop's pointer, as a user's mouse reaches the desktop. The tests'
// remote-desktop session moves it only relative to where it is: each step
// goes the rest of the way from where the desktop says it is.
class DesktopPointer {
 public:
  bool move_to(double x, double y) const {
    for (int step = 0; step < 6; ++step) {
      const auto at = pointer_on_desktop();
      if (!at) return false;
      if (std::abs(at->x - x) < 0.5 && std::abs(at->y - y) < 0.5) return true;
      if (!send_to_desktop("move " + std::to_string(x - at->x) + ' ' + std::to_string(y - at->y))) return false;
      (void)eventually([&] { return pointer_on_desktop() != at; });
    }
    return false;
  }
  bool click_at(double x, double y) const { return move_to(x, y) && button(true) && button(false); }

 private:
  static bool button(bool pressed) {
    return send_to_desktop("button " + std::to_string(kButtonLeft) + ' ' + (pressed ? "1" : "0"));
  }
};

inline constexpr const char* kVoiceBarTitle = "Zarvo Dedev Diktatleiste";

// The number after ` name=` in a log line; none without one.
inline std::optional<double> logged_number(const std::string& line, const std::string& name) {
  const auto at = line.find(' ' + name + '=');
  if (at == std::string::npos) return std::nullopt;
  const char* start = line.c_str() + at + name.size() + 2;
  char* end = nullptr;
  const double number = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  return number;
}

// Where the voice bar's window is on the desktop, in its logical pixels:
// GNOME names the place of the XWayland window; a layer surface on KWin
// is where the program placed it (its log), since KWin lists no layer
// surface to scripts.
inline std::optional<platform::LogicalPosition> voice_bar_origin(const DesktopProgram& program) {
  if (in_desktop_session("gnome")) {
    const auto answer =
        shell_answer("(r => r.x + ',' + r.y)(" + shell_window(kVoiceBarTitle) + ".get_frame_rect())").value_or("");
    platform::LogicalPosition at;
    if (std::sscanf(answer.c_str(), "%lf,%lf", &at.x, &at.y) != 2) return std::nullopt;
    return at;
  }
  const auto placed = program.program().log_lines_with("Leiste platziert");
  if (placed.empty()) return std::nullopt;
  const auto x = logged_number(placed.back(), "x");
  const auto y = logged_number(placed.back(), "y");
  if (!x || !y) return std::nullopt;
  return platform::LogicalPosition{*x, *y};
}

// The voice bar's buttons on the desktop: the click zone its page
// reported last (the program's log, in the window's pixels, a few pixels
// around the button group) from where the bar's window is. The first
// button ("Fertig" while recording) sits at the zone's left end, the
// discard button at its right end.
struct VoiceBarButtons {
  platform::LogicalRect zone;
  static constexpr double kMargin = 4;  // the page's zone around the buttons
  static constexpr double kInside = 8;  // how far into a button a click goes
  platform::PointerPosition first() const { return {zone.x + kMargin + kInside, zone.y + zone.height / 2}; }
  platform::PointerPosition last() const { return {zone.x + zone.width - kMargin - kInside, zone.y + zone.height / 2}; }
};

// Waits until the page reported its zone after the `reported` earlier
// reports, then says where the buttons are; none when it did not. The page
// may report a zone of its first layout just before the shown bar's.
inline std::optional<VoiceBarButtons> voice_bar_buttons(const DesktopProgram& program, std::size_t reported) {
  if (!program.program().wait_for_log({"Klickzone der Leiste"}, reported + 1)) return std::nullopt;
  for (auto seen = program.count({"Klickzone der Leiste"});;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto now = program.count({"Klickzone der Leiste"});
    if (now == seen) break;
    seen = now;
  }
  const auto origin = voice_bar_origin(program);
  const auto zones = program.program().log_lines_with("Klickzone der Leiste");
  if (!origin || zones.empty()) return std::nullopt;
  const std::string& line = zones.back();
  const auto x = logged_number(line, "x");
  const auto y = logged_number(line, "y");
  const auto width = logged_number(line, "breite");
  const auto height = logged_number(line, "hoehe");
  if (!x || !y || !width || !height) return std::nullopt;
  return VoiceBarButtons{{origin->x + *x, origin->y + *y, *width, *height}};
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

inline constexpr int kKeyA = 30;
inline constexpr int kKeyV = 47;
inline constexpr int kKeyReturn = 28;
inline constexpr int kKeySpace = 57;
inline constexpr const char* kEditWindowTitle = "Zarvo Dedev Bearbeiten";

// Types lower-case ASCII letters and spaces on the desktop's keyboard (a
// US layout), as a user writes into a field.
inline bool type_on_desktop(const DesktopKeyboard& keys, std::string_view text) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kRowStarts[] = {16, 30, 44};
  for (const char c : text) {
    int code = c == ' ' ? kKeySpace : 0;
    for (int row = 0; row < 3 && code == 0; ++row)
      if (const auto at = kRows[row].find(c); at != std::string_view::npos)
        code = kRowStarts[row] + static_cast<int>(at);
    if (code == 0 || !keys.tap({code})) return false;
  }
  return true;
}

// The edit key on a field's whole text, as a user works it: the text
// selected, the edit key, the edit window's first choice ("Kürzen") taken
// with Return once the window has the focus. `press_edit_key` presses the
// desktop's edit key; `edit_window_in_front` waits until the edit window has
// the keyboard, doing what a user does for it on that desktop. Empty when
// the service was asked, else what went wrong.
template <class PressEditKey, class EditWindowInFront>
std::string rework_the_selection(const DesktopProgram& program, const LoopbackLlm& service, const DesktopKeyboard& keys,
                                 PressEditKey press_edit_key, EditWindowInFront edit_window_in_front) {
  const auto fetched = program.count({"Markierung geholt"});
  const auto calls = service.chat_requests().size();
  if (!keys.tap({kKeyCtrl, kKeyA})) return "Strg+A nicht angenommen";
  // "Nichts markiert …" asks the user to press the key again: the desktop's
  // keyboard may hand the copy key on later than the program looks (a
  // loaded machine), and a user does as told.
  bool got = false;
  for (int attempt = 0; attempt < 3 && !got; ++attempt) {
    const auto nothing = program.count({"Fehler gemeldet", "keine_auswahl"});
    if (!press_edit_key()) return "Die Bearbeiten-Taste wurde nicht angenommen";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!got && program.count({"Fehler gemeldet", "keine_auswahl"}) == nothing &&
           std::chrono::steady_clock::now() < deadline) {
      got = program.count({"Markierung geholt"}) > fetched;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!got) return "Die Markierung wurde nicht geholt; das Protokoll:\n" + program.program().log_text();
  if (!edit_window_in_front()) return "Das Bearbeiten-Fenster bekam den Fokus nicht, vorn ist: " + focused_title();
  // The page focuses its first choice once it has drawn it.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (!keys.tap({kKeyReturn})) return "Eingabetaste nicht angenommen";
    if (eventually([&] { return service.chat_requests().size() > calls; })) return {};
  }
  return "Die Wahl erreichte den Dienst nicht; das Protokoll:\n" + program.program().log_text();
}

inline constexpr const char* kWrittenSentence = "das ist ein langer satz";

// What a rework left to check: empty `problem` when the service was asked,
// and the program's counts of inserted and held-back texts before it, for
// wait_for_insertion.
struct Rework {
  std::string problem;
  std::size_t inserted = 0;
  std::size_t held_back = 0;
};

// The edit key's whole step in a field: the field in front, the user's
// sentence (kWrittenSentence) written into it, and the sentence reworked as
// rework_the_selection does it.
template <class PressEditKey, class EditWindowInFront>
Rework write_and_rework(const DesktopProgram& program, const LoopbackLlm& service, const DesktopKeyboard& keys,
                        const WaylandEntry& field, PressEditKey press_edit_key,
                        EditWindowInFront edit_window_in_front) {
  if (!focus_on(field.title())) return {"Das Feld bekam den Fokus nicht, vorn ist: " + focused_title()};
  if (!type_on_desktop(keys, kWrittenSentence) || !field.shows(kWrittenSentence))
    return {"Der Satz kam nicht ins Feld, es zeigt: " + field.text()};
  Rework rework{{}, program.count({"Text eingefügt"}), program.count({"Nicht eingefügt"})};
  rework.problem = rework_the_selection(program, service, keys, press_edit_key, edit_window_in_front);
  return rework;
}

// How a rework's insertion ended: the text inserted, or held back with the
// program's word why (the target was not in front when the edit window
// went), or neither within a minute.
enum class Insertion { inserted, held_back, none };

inline Insertion wait_for_insertion(const DesktopProgram& program, std::size_t inserted, std::size_t held_back) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (program.count({"Text eingefügt"}) > inserted) return Insertion::inserted;
    if (program.count({"Nicht eingefügt"}) > held_back) return Insertion::held_back;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Insertion::none;
}

}  // namespace zarvo::testing
