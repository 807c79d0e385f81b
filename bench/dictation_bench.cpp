// The whole program, from the release of the dictation key to the text in a
// GTK text field, against the recognition time of the same samples in the
// same run (the program's "Erkennung abgeschlossen" line), for the paste and
// the typing method. Goal: the text is there within recognition + 20 ms (the
// pause after a paste comes after the text and does not count). Counters:
// release_to_text_ms, recognition_ms, ratio (release to text / recognition),
// beyond_recognition_ms (goal <= 20). Runs in the private desktop only:
//   scripts/services/with-acceptance build/normal/zarvo_bench --benchmark_filter=Dictation

#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include <regex>

#include "acceptance/dictation_desktop.hpp"

namespace {

namespace testing = zarvo::testing;
using Clock = std::chrono::steady_clock;

constexpr double kGoalBeyondRecognitionMs = 20.0;

// The `ms` of the `index`-th (from 0) line "Erkennung abgeschlossen".
std::optional<double> recognition_ms(const testing::DictationProgram& program, std::size_t index) {
  const std::regex field(R"(Erkennung abgeschlossen.* ms=(\d+))");
  std::istringstream lines(program.program().log_text());
  std::size_t seen = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, field)) continue;
    if (seen++ == index) return std::stod(found[1]);
  }
  return std::nullopt;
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
  for (auto _ : state) {
    const testing::TargetWindow window("gtk", "Messziel " + std::to_string(round++));
    const auto recordings = program.recording_count();
    const auto recognitions = program.count({"Erkennung abgeschlossen"});
    if (!window.active()) {
      state.SkipWithError("Das Messziel kam nicht nach vorn");
      break;
    }
    testing::kDictationKey.press(keyboard);
    if (!program.wait_for_count({"Zustandswechsel", "to=\"recording\""}, recordings + 1) || !testing::speak()) {
      state.SkipWithError("Die Aufnahme begann nicht");
      break;
    }
    testing::kDictationKey.release(keyboard);
    const auto released = Clock::now();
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
    // The dictation has ended before the next window takes the focus.
    program.wait_for_count({"Zustandswechsel", "to=\"idle\""}, program.idle_count());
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
