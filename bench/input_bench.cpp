// Text input against a real X server (run under scripts/services/with-x11):
// how fast typing reaches a GTK text field, where the time of typing the
// dictated sentence goes (the program's keys against the field's work), and
// how long a paste takes from the call until the user's clipboard is back.

// The test helpers first: they bring gtest in before Xlib's macros.
#include "acceptance/dictation_desktop.hpp"

#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include "base/text.hpp"
#include "input/clipboard.hpp"
#include "input/insertion.hpp"
#include "input/typing.hpp"
#include "platform/x11_insertion_parts.hpp"

namespace {

using namespace zarvo;

const std::string kSample = "Grüße aus Köln, die Straße ist nass — 12 € für ÄÖÜ … und 😀. ";

// A real GTK text field in front, on a desktop with all parts open; absent
// (and the benchmark skipped) without an X server.
std::optional<core::TargetWindow> open_target(benchmark::State& state, const zarvo::testing::X11InsertionParts& x11,
                                              std::unique_ptr<zarvo::testing::Child>& entry, const std::string& title) {
  if (std::getenv("DISPLAY") == nullptr || !x11.ready()) {
    state.SkipWithError("Kein X-Server: unter scripts/services/with-x11 starten");
    return std::nullopt;
  }
  entry = std::make_unique<zarvo::testing::Child>(std::vector<std::string>{zarvo::testing::gtk_entry_program(), title});
  auto target = zarvo::testing::wait_for_active(title);
  if (!target) state.SkipWithError("Das Messfenster kam nicht nach vorn");
  return target;
}

void BM_TypingIntoGtkEntry(benchmark::State& state) {
  const zarvo::testing::X11InsertionParts x11;
  std::unique_ptr<zarvo::testing::Child> entry;
  const auto target = open_target(state, x11, entry, "Messziel");
  if (!target) return;
  std::string text;
  for (int i = 0; i < 4; ++i) text += kSample;
  const auto chars = static_cast<double>(text::char_count(text));
  double typed = 0;
  for (auto _ : state) {
    if (!input::type_text(*x11.parts().keys, text) ||
        !x11.parts().round_trip->answers(target->hwnd, std::chrono::seconds(5))) {
      state.SkipWithError("Tippen fehlgeschlagen");
      return;
    }
    typed += chars;
  }
  state.counters["zeichen_pro_s"] = benchmark::Counter(typed, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypingIntoGtkEntry)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the call until the keys are with the X server (the program's share),
// until the field holds the text, and until the window confirmed it. Goal:
// the text is in the field within 20 ms, the whole allowance beyond the
// recognition.
void BM_TypedSentenceIntoGtkEntry(benchmark::State& state) {
  constexpr double kGoalTextMs = 20.0;
  const zarvo::testing::X11InsertionParts x11;
  if (std::getenv("DISPLAY") == nullptr || !x11.ready()) {
    state.SkipWithError("Kein X-Server: unter scripts/services/with-x11 starten");
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double keys_out = 0, text_in = 0, confirmed = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const zarvo::testing::TargetWindow window("gtk", "Satzziel " + std::to_string(round++));
    const auto target = zarvo::testing::wait_for_active(window.title());
    state.ResumeTiming();
    if (!target) {
      state.SkipWithError("Das Messfenster kam nicht nach vorn");
      return;
    }
    const auto start = Clock::now();
    const bool typed = input::type_text(*x11.parts().keys, zarvo::testing::kDictatedSentence).has_value();
    const auto out = Clock::now();
    const bool answered = x11.parts().round_trip->answers(target->hwnd, std::chrono::seconds(2));
    const auto answer = Clock::now();
    (void)window.wait_for_text(zarvo::testing::kDictatedSentence);
    const auto arrived = window.arrival_of(zarvo::testing::kDictatedSentence);
    if (!typed || !answered || !arrived) {
      state.SkipWithError("Der Satz kam nicht an");
      return;
    }
    keys_out += ms(out - start);
    text_in += ms(*arrived - start);
    confirmed += ms(answer - start);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["keys_out_ms"] = keys_out / n;
  state.counters["text_in_field_ms"] = text_in / n;
  state.counters["confirmed_ms"] = confirmed / n;
  fmt::print(
      "Satz tippen: Tasten beim X-Server nach {:.2f} ms, Text im Feld nach {:.2f} ms (Ziel <= {:.0f} ms): {}, "
      "bestätigt nach {:.2f} ms\n",
      keys_out / n, text_in / n, kGoalTextMs, text_in / n <= kGoalTextMs ? "erreicht" : "verfehlt", confirmed / n);
}
BENCHMARK(BM_TypedSentenceIntoGtkEntry)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasteUntilClipboardRestored(benchmark::State& state) {
  const zarvo::testing::X11InsertionParts x11;
  std::unique_ptr<zarvo::testing::Child> entry;
  const auto target = open_target(state, x11, entry, "Einfügemessung");
  if (!target) return;
  const auto waits = input::real_waits();
  (void)input::put_clipboard_text(*x11.parts().clipboard, waits, "vorher");
  const core::InputSettings options;
  for (auto _ : state) {
    if (!input::insertion_task(x11.parts(), waits, kSample, options, target)) {
      state.SkipWithError("Einfügen fehlgeschlagen");
      return;
    }
  }
}
BENCHMARK(BM_PasteUntilClipboardRestored)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
