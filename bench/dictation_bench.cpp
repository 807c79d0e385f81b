// The whole program, from the release of the dictation key to the text in a
// GTK text field, against the recognition time of the same samples in the
// same run (the program's "Erkennung abgeschlossen" line), for the paste and
// the typing method. Goal: the text is there within recognition + 20 ms (the
// pause after a paste comes after the text and does not count). Counters:
// release_to_text_ms, recognition_ms, ratio (release to text / recognition),
// beyond_recognition_ms (goal <= 20). A second line tells where the time goes,
// step by step, by the program's log. Runs in the private desktop only:
//   scripts/services/with-acceptance scripts/services/as-acceptance-user
//     build/normal/zarvo_bench --benchmark_filter=Dictation

#include <benchmark/benchmark.h>

#include <fmt/core.h>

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
  fmt::print(
      "{}: Loslassen bis Text {:.0f} ms, Erkennung {:.0f} ms, Verhältnis {:.2f}, "
      "darüber hinaus {:.0f} ms (Ziel <= {:.0f} ms): {}\n",
      method, text_ms, recognition_avg, text_ms / recognition_avg, text_ms - recognition_avg, kGoalBeyondRecognitionMs,
      text_ms - recognition_avg <= kGoalBeyondRecognitionMs ? "erreicht" : "verfehlt");
  std::string steps;
  for (std::size_t i = 0; i <= kSteps.size(); ++i) {
    steps += fmt::format("{}{} {:.1f} ms", i == 0 ? "" : ", ", i < kSteps.size() ? kSteps[i].name : "Einfügen bis Text",
                         step_ms[i] / n);
  }
  fmt::print("{}: Schritte im Mittel: {}\n", method, steps);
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
