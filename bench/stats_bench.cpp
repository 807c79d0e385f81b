// Usage statistics and the log bundle: one recorded dictation with its three
// atomic saves (goal <= 50 ms), the dashboard summary over ten years of
// daily data (goal <= 5 ms), and preparing 48 MiB of logs for the bundle
// (goal >= 100 MB/s, peak extra memory <= 4 x the logs).
#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <fstream>

#include "stats/stats_store.hpp"
#include "support/temp_dir.hpp"
#include "telemetry/log_collection.hpp"

namespace zarvo::stats {
namespace {

// Missing a goal changes only the printed word: report neither fails the run nor marks the
// benchmark as an error.
constexpr double kGoalRecordMs = 50;
constexpr double kGoalSummaryMs = 5;
constexpr double kGoalRedactionMbPerSecond = 100;
constexpr double kGoalPeakFactor = 4;

// `at_most`: the goal is an upper bound, else a lower one.
void report(benchmark::State& state, std::string_view what, double value, std::string_view unit, double goal,
            bool at_most) {
  // The unit doubles as the counter's name, so two reports within one benchmark need different
  // units or the second overwrites the first.
  state.counters[std::string(unit)] = value;
  // The bound itself counts as reached in both directions: exactly 50 ms meets a goal of 50.
  const bool reached = at_most ? value <= goal : value >= goal;
  fmt::print("{}: {:.2f} {} (Ziel {} {:.0f}): {}\n", what, value, unit, at_most ? "<=" : ">=", goal,
             reached ? "erreicht" : "verfehlt");
}

// Call it after the loop, when iterations() holds the finished passes: 400 ms over 50 passes gives
// 8 ms.
double mean_ms(benchmark::State& state, std::chrono::steady_clock::duration total) {
  return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
}

void BM_RecordDictationWithThreeSaves(benchmark::State& state) {
  testing::TempDir data;
  // Loaded once, outside the measured time; all passes record into this same store.
  const auto store = StatsStore::load(data.path());
  const std::string text = "Bitte schicke mir die Unterlagen für das Angebot bis Freitag an meine Adresse";
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->record({.text = text, .target = "kate", .word_count = 14, .spoken_ms = 4000}));
  }
  const double ms = mean_ms(state, std::chrono::steady_clock::now() - start);
  report(state, "record_dictation mit drei Speicherungen", ms, "ms", kGoalRecordMs, true);
}

void BM_SummaryOverTenYears(benchmark::State& state) {
  testing::TempDir data;
  StatsFile usage;
  const DayNumber today = local_moment(std::chrono::system_clock::now()).day;
  // Both ends are included, so this makes 3653 days, the last of them today.
  for (DayNumber day = today - 3652; day <= today; ++day) usage.days[day_key(day)] = {120, 6, 40000};
  for (std::uint8_t hour = 0; hour < 24; ++hour) usage.hours[hour] = 1000;
  // The temporary stream closes at the end of the statement, so the file is complete before
  // StatsStore::load reads it.
  std::ofstream(data.path() / "stats.json") << write_stats_file(usage);
  CountMap words;
  // The counts run from 0 to 49 and repeat, so each value is shared by 80 words and the summary
  // meets many ties.
  for (int i = 0; i < 4000; ++i) words["wort" + std::to_string(i)] = static_cast<std::uint64_t>(i % 50);
  std::ofstream(data.path() / "word_counts.json") << write_count_map(words);
  const auto store = StatsStore::load(data.path());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(store->compute_usage_summary());
  const double ms = mean_ms(state, std::chrono::steady_clock::now() - start);
  report(state, "Zusammenfassung über zehn Jahre", ms, "ms", kGoalSummaryMs, true);
}

// On Linux ru_maxrss is in KiB and is the process's high-water mark: it never falls, so a
// difference of two readings shows only growth beyond every earlier peak.
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Six log files of 8 MiB in the program's own line format.
void BM_PrepareFortyEightMebibytesOfLogs(benchmark::State& state) {
  testing::TempDir logs;
  std::string lines;
  // The size is checked before each pass, so the text ends at 8 MiB or slightly above, by less
  // than one pass's lines.
  for (int i = 0; lines.size() < (8u << 20); ++i) {
    lines += fmt::format(
        "2025-03-07T10:00:{:02}.000000Z  INFO zarvo_voice_lib::input: Text eingefügt ziel=\"kate.exe\" "
        "process=kate.exe chars={}\n",
        i % 60, i);
    // Every seventh pass, beginning with the first, adds a line of a second kind that carries a
    // text field.
    if (i % 7 == 0)
      lines += "2025-03-07T10:00:00.000000Z  INFO zarvo_voice_lib::core::session: Erkannter Text text=\"x\"\n";
  }
  for (int f = 0; f < 6; ++f) std::ofstream(logs.path() / fmt::format("zarvo-{}.log", f)) << lines;
  // Read after the lines are built and the files written, so that their memory is not charged to
  // the collection.
  const long before = peak_rss_kib();
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto files = telemetry::protokolldateien_sammeln(logs.path());
    bytes = 0;
    for (const auto& file : files) bytes += file.inhalt.size();
    benchmark::DoNotOptimize(bytes);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Counts the input, six copies of the text per pass, in units of a million bytes: three passes
  // of about 50.3 MB in 1.5 s give roughly 100 MB/s.
  const double mb_per_second =
      static_cast<double>(lines.size()) * 6 * static_cast<double>(state.iterations()) / seconds / 1e6;
  // KiB become bytes and are set against 48 MiB: a growth of 98304 KiB is 96 MiB, a factor of 2.
  const double peak_factor = static_cast<double>(peak_rss_kib() - before) * 1024 / (48.0 * (1 << 20));
  report(state, "Schwärzen von 48 MiB", mb_per_second, "MB/s", kGoalRedactionMbPerSecond, false);
  report(state, "Spitzenspeicher je MiB Protokoll", peak_factor, "x", kGoalPeakFactor, true);
}

BENCHMARK(BM_RecordDictationWithThreeSaves)->Unit(benchmark::kMillisecond)->Iterations(50);
// Without a fixed count the library may call the function several times while it settles on one;
// each call builds its data anew and prints its own line.
BENCHMARK(BM_SummaryOverTenYears)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareFortyEightMebibytesOfLogs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zarvo::stats
