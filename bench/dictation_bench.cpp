// The whole program, from the release of the dictation key to the text in a
// GTK text field, against the recognition time of the same samples in the
// same run (the program's "Erkennung abgeschlossen" line), for the paste and
// the typing method. Goal: the text is there within recognition + 20 ms (the
// pause after a paste comes after the text and does not count). Counters:
// release_to_text_ms, recognition_ms, ratio (release to text / recognition),
// beyond_recognition_ms (goal <= 20), beyond_recognition_median_ms (the same,
// the median of the rounds). A second line tells where the time goes,
// step by step, by the program's log. A third puts beside the last step what
// the desktop alone takes for it: the same text into the same kind of window
// by bare XTest keys, with nothing of the program in between (desktop_ms;
// for the paste, xclip serves the clipboard).
// Runs in the private desktop only:
//   scripts/services/with-acceptance scripts/services/as-acceptance-user
//     build/normal/zarvo_bench --benchmark_filter=Dictation

#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <regex>

#include "acceptance/dictation_desktop.hpp"

namespace {

namespace testing = zarvo::testing;
using Clock = std::chrono::steady_clock;

constexpr double kGoalBeyondRecognitionMs = 20.0;

// The `index`-th (from 0) log line with all of `parts`.
std::optional<std::string> log_line(const testing::DictationProgram& program, const std::vector<std::string>& parts,
                                    std::size_t index) {
  const auto lines = program.program().log_lines_with(parts);
  return index < lines.size() ? std::optional(lines[index]) : std::nullopt;
}

// The `ms` of the `index`-th (from 0) line "Erkennung abgeschlossen".
std::optional<double> recognition_ms(const testing::DictationProgram& program, std::size_t index) {
  const auto line = log_line(program, {"Erkennung abgeschlossen"}, index);
  std::smatch found;
  if (!line || !std::regex_search(*line, found, std::regex(R"( ms=(\d+))"))) return std::nullopt;
  return std::stod(found[1]);
}

// Where the time between release and text goes: each step ends with the
// program's log line that has all of `parts`.
struct Step {
  const char* name;
  std::vector<std::string> parts;
};
const std::vector<Step> kSteps = {
    {"Taste bis Programm", {"Hotkey-Ereignis weitergereicht", "Released"}},
    {"Aufnahme schließen", {"Aufnahme beendet", "samples="}},
    {"Sprachbereich", {"Sprachbereich bestimmt"}},
    {"Erkennung", {"Erkennung abgeschlossen"}},
    {"bis zum Einfügen", {"Text wird eingefügt"}},
};

// The log's UTC stamps on the steady clock, by the two clocks' distance now.
Clock::time_point log_stamp(const std::string& line) {
  std::tm utc{};
  double seconds = 0;
  if (std::sscanf(line.c_str(), "%4d-%2d-%2dT%2d:%2d:%lfZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                  &utc.tm_min, &seconds) != 6)
    return {};
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  const auto wall =
      std::chrono::system_clock::from_time_t(timegm(&utc)) +
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
  const auto distance = std::chrono::system_clock::now().time_since_epoch() - Clock::now().time_since_epoch();
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(wall.time_since_epoch() - distance));
}

// Keys straight into the X server's test device, queued and sent in one go
// as the program sends them.
class BareKeys {
 public:
  BareKeys() : display_(XOpenDisplay(nullptr)) {}
  BareKeys(const BareKeys&) = delete;
  BareKeys& operator=(const BareKeys&) = delete;
  ~BareKeys() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ready() const { return display_ != nullptr; }

  // Ctrl+V; whatever the clipboard holds is the target's to fetch.
  Clock::time_point paste() {
    press(XK_Control_L, true);
    tap(XK_v);
    press(XK_Control_L, false);
    return flush();
  }
  // Characters of the first level or, with Shift held, the second.
  Clock::time_point type(std::string_view text) {
    for (const char c : text) {
      const auto keysym = static_cast<KeySym>(static_cast<unsigned char>(c));
      const bool shifted = XkbKeycodeToKeysym(display_, XKeysymToKeycode(display_, keysym), 0, 0) != keysym;
      if (shifted) press(XK_Shift_L, true);
      tap(keysym);
      if (shifted) press(XK_Shift_L, false);
    }
    return flush();
  }

 private:
  void press(KeySym keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
  }
  void tap(KeySym keysym) {
    press(keysym, true);
    press(keysym, false);
  }
  Clock::time_point flush() {
    const auto sent = Clock::now();
    XFlush(display_);
    return sent;
  }

  Display* display_;
};

// The desktop's share of the last step: from the bare keys to the text in
// a fresh window of the kind the dictation wrote into, after a key of the
// hardware keyboard as the dictation key comes before the program's keys.
// The mean over the rounds in milliseconds, or none when a round failed.
std::optional<double> desktop_ms(const std::string& method, testing::HardwareKeyboard& keyboard, int rounds) {
  BareKeys keys;
  if (!keys.ready() || (method != "typing" && !testing::set_clipboard_text(testing::kDictatedSentence)))
    return std::nullopt;
  double total = 0;
  for (int round = 0; round < rounds; ++round) {
    const testing::TargetWindow window("gtk", "Vergleichsziel " + std::to_string(round));
    if (!window.active()) return std::nullopt;
    keyboard.tap(XK_Shift_L);
    const auto sent = method == "typing" ? keys.type(testing::kDictatedSentence) : keys.paste();
    (void)window.wait_for_text(testing::kDictatedSentence);
    const auto arrived = window.arrival_of(testing::kDictatedSentence);
    if (!arrived) return std::nullopt;
    total += std::chrono::duration<double, std::milli>(*arrived - sent).count();
  }
  return total / rounds;
}

void BM_DictationReleaseToText(benchmark::State& state, const std::string& method) {
  if (testing::environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) {
    state.SkipWithError("läuft nur unter scripts/services/with-acceptance");
    return;
  }
  const testing::DictationProgram program(testing::settings_with_input(R"({"method":")" + method + R"("})"));
  testing::HardwareKeyboard keyboard;
  if (!program.problem().empty() || !keyboard.ready()) {
    state.SkipWithError(program.problem().empty() ? "Tastatur des X-Servers fehlt" : program.problem().c_str());
    return;
  }
  double release_to_text = 0, recognition = 0;
  int round = 0, measured = 0;
  std::vector<double> step_ms(kSteps.size() + 1, 0.0);
  std::vector<double> beyond;  // per round
  for (auto _ : state) {
    const testing::TargetWindow window("gtk", "Messziel " + std::to_string(round++));
    const auto recordings = program.recording_count();
    const auto recognitions = program.count({"Erkennung abgeschlossen"});
    const auto idles = program.idle_count();
    std::vector<std::size_t> steps_before;
    for (const auto& step : kSteps) steps_before.push_back(program.count(step.parts));
    if (!window.active()) {
      state.SkipWithError("Das Messziel kam nicht nach vorn");
      break;
    }
    testing::kDictationKey.press(keyboard);
    if (!program.wait_for_count({"Zustandswechsel", "to=\"recording\""}, recordings + 1) || !testing::speak()) {
      testing::kDictationKey.release(keyboard);
      state.SkipWithError("Die Aufnahme begann nicht");
      break;
    }
    // The first key let go ends the recording.
    const auto released = Clock::now();
    testing::kDictationKey.release(keyboard);
    const auto text = window.wait_for_text(testing::kDictatedSentence);
    const auto arrived = window.arrival_of(testing::kDictatedSentence);
    const auto recognised = recognition_ms(program, recognitions);
    if (!arrived || !recognised) {
      state.SkipWithError(("Kein Text im Fenster, nur: " + text).c_str());
      break;
    }
    const double elapsed = std::chrono::duration<double>(*arrived - released).count();
    state.SetIterationTime(elapsed);
    release_to_text += elapsed * 1000.0;
    recognition += *recognised;
    beyond.push_back(elapsed * 1000.0 - *recognised);
    ++measured;
    auto step_start = released;
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
      const auto line = log_line(program, kSteps[i].parts, steps_before[i]);
      const auto end = line ? log_stamp(*line) : step_start;
      step_ms[i] += std::chrono::duration<double, std::milli>(end - step_start).count();
      step_start = end;
    }
    step_ms.back() += std::chrono::duration<double, std::milli>(*arrived - step_start).count();
    // The dictation has ended before the next window takes the focus.
    program.wait_for_count({"Zustandswechsel", "to=\"idle\""}, idles + 1);
  }
  // A round that failed has said why; no figure stands for it.
  if (measured == 0) return;
  const auto n = static_cast<double>(measured);
  const double text_ms = release_to_text / n, recognition_avg = recognition / n;
  state.counters["release_to_text_ms"] = text_ms;
  state.counters["recognition_ms"] = recognition_avg;
  state.counters["ratio"] = text_ms / recognition_avg;
  state.counters["beyond_recognition_ms"] = text_ms - recognition_avg;
  // On a loaded machine one slow round moves the mean far; the median beside
  // it tells such a round from a slow program.
  std::ranges::sort(beyond);
  const double median = beyond.size() % 2 == 1 ? beyond[beyond.size() / 2]
                                               : (beyond[beyond.size() / 2 - 1] + beyond[beyond.size() / 2]) / 2;
  state.counters["beyond_recognition_median_ms"] = median;
  fmt::print(
      "{}: Loslassen bis Text {:.0f} ms, Erkennung {:.0f} ms, Verhältnis {:.2f}, "
      "darüber hinaus {:.0f} ms (Ziel <= {:.0f} ms): {}; Median der Runden {:.0f} ms\n",
      method, text_ms, recognition_avg, text_ms / recognition_avg, text_ms - recognition_avg, kGoalBeyondRecognitionMs,
      text_ms - recognition_avg <= kGoalBeyondRecognitionMs ? "erreicht" : "verfehlt", median);
  std::string steps;
  for (std::size_t i = 0; i <= kSteps.size(); ++i) {
    steps += fmt::format("{}{} {:.1f} ms", i == 0 ? "" : ", ", i < kSteps.size() ? kSteps[i].name : "Einfügen bis Text",
                         step_ms[i] / n);
  }
  fmt::print("{}: Schritte im Mittel: {}\n", method, steps);
  if (const auto desktop = desktop_ms(method, keyboard, measured)) {
    state.counters["desktop_ms"] = *desktop;
    fmt::print(
        "{}: Einfügen bis Text {:.1f} ms, davon der Desktop allein (bloße XTest-Tasten ins selbe Ziel) {:.1f} ms\n",
        method, step_ms.back() / n, *desktop);
  } else {
    fmt::print("{}: den Desktop allein zu messen misslang\n", method);
  }
}

BENCHMARK_CAPTURE(BM_DictationReleaseToText, paste, std::string("clipboard"))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DictationReleaseToText, typing, std::string("typing"))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
