// Speech figures on the real library with the generated model of Whisper
// tiny's dimensions: transcribe against a bare whisper_full_with_state on the
// same samples and parameters (counter "ratio", the median of the per-pair
// ratios; goal <= 1.03), model load, the voice-activity detection's time after
// the release (goal <= 1 ms) against the library's whole pass, and SHA-256
// throughput.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fmt/core.h>

#include "base/log.hpp"
#include "base/runtime/runtime.hpp"
#include "speech/file_hash.hpp"
#include "speech/recognition.hpp"
#include "speech/vad.hpp"
#include "speech/whisper_api.hpp"
#include "speech/whisper_recognizer.hpp"
#include "support/speech/library_vad.hpp"
#include "support/speech/speech_assets.hpp"
#include "support/waiting.hpp"

namespace {

namespace speech = zarvo::speech;
namespace runtime = zarvo::runtime;
namespace assets = zarvo::testing;
using zarvo::CancelToken;
using Clock = std::chrono::steady_clock;

speech::LoadedWhisper load_tiny() {
  auto loaded = speech::load_whisper_blocking({assets::tiny_whisper_model(), "tiny", 4, false, false});
  if (!loaded) throw std::runtime_error(loaded.error().message());
  return std::move(*loaded);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Per-pair ratios, not sums: one slow run of either side (the machine is
// shared) moves a sum but hardly the median of many pairs.
struct RatioSpread {
  double median = 0, min = 0, max = 0;
};

double median_of(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

RatioSpread spread_of(const std::vector<double>& ratios) {
  const auto [low, high] = std::ranges::minmax(ratios);
  return {median_of(ratios), low, high};
}

constexpr double kGoalRatio = 1.03;
constexpr int kPairs = 18;

// Each round runs the program's recognition and the bare call, and the bare
// call once more: the second bare run against the first is the spread the
// machine gives the same work, the yardstick for the figure against the goal.
// The two sides run on different threads, so pin each configuration to as
// many cores as it has threads: on a shared machine the cores differ in speed
// (by a third here), and a thread is as fast as the core it lands on.
//   taskset -c 12 build/normal/zarvo_bench --benchmark_filter='TranscribeVersus.*threads:1/'
//   taskset -c 12-13 … 'threads:2/', taskset -c 12-15 … 'threads:4/'
void BM_TranscribeVersusBareCall(benchmark::State& state) {
  static const auto loaded = load_tiny();
  runtime::Runtime runtime(2, 4);
  runtime.start();
  const auto seconds = static_cast<std::size_t>(state.range(0));
  const auto threads = static_cast<std::uint32_t>(state.range(1));
  auto samples = std::make_shared<const std::vector<float>>(assets::tone(seconds * 16000));
  const speech::RecognitionOptions options{std::string("de"), std::nullopt, threads, false, false};
  speech::WhisperRecognizer recognizer(loaded);
  const CancelToken cancel;
  const auto bare = speech::recognition_parameters(*loaded.handle, samples->size(), options, cancel);

  bool failed = false;
  // Timed inside a runtime task, where the program's session awaits it; the
  // hand-over from this thread to the runtime and back is the benchmark's.
  const auto timed_transcribe = [&]() -> asio::awaitable<double> {
    const auto start = Clock::now();
    auto running = recognizer.transcribe(samples, options, cancel);
    const auto result = co_await std::move(running);
    const double took = ms_since(start);
    failed = failed || !result;
    co_return took;
  };
  const auto ours = [&] { return assets::run_task(runtime, timed_transcribe()); };
  const auto bare_call = [&] {
    const auto start = Clock::now();
    const int rc = whisper_full_with_state(loaded.handle->context(), loaded.handle->state(), bare, samples->data(),
                                           static_cast<int>(samples->size()));
    const double took = ms_since(start);
    failed = failed || rc != 0;
    return took;
  };
  // The program warms the model up once after loading; so does this.
  ours();
  bare_call();
  std::vector<double> ratios, bare_ratios, ours_ms, bare_ms;
  bool ours_first = true;
  for (auto _ : state) {
    // Alternating the order keeps warm caches from favouring either side.
    double ours_took = 0, bare_took = 0, again_took = 0;
    if (ours_first) {
      ours_took = ours();
      bare_took = bare_call();
      again_took = bare_call();
    } else {
      again_took = bare_call();
      bare_took = bare_call();
      ours_took = ours();
    }
    ours_first = !ours_first;
    state.SetIterationTime(ours_took / 1000.0);
    ratios.push_back(ours_took / bare_took);
    bare_ratios.push_back(again_took / bare_took);
    ours_ms.push_back(ours_took);
    bare_ms.push_back(bare_took);
  }
  runtime.stop();
  if (failed) {
    state.SkipWithError("Eine Erkennung schlug fehl");
    return;
  }
  const auto ratio = spread_of(ratios);
  const auto yardstick = spread_of(bare_ratios);
  state.counters["ours_ms"] = median_of(ours_ms);
  state.counters["bare_ms"] = median_of(bare_ms);
  state.counters["ratio"] = ratio.median;
  state.counters["ratio_min"] = ratio.min;
  state.counters["ratio_max"] = ratio.max;
  state.counters["bare_ratio"] = yardstick.median;
  fmt::print(
      "Erkennung {} s, {} {}: {:.0f} ms gegen {:.0f} ms des reinen Aufrufs, Verhältnis {:.3f} "
      "({:.2f}–{:.2f}, Median aus {} Paaren; Ziel <= {:.2f}): {}; reiner Aufruf gegen sich selbst {:.3f} "
      "({:.2f}–{:.2f})\n",
      seconds, threads, threads == 1 ? "Thread" : "Threads", median_of(ours_ms), median_of(bare_ms), ratio.median,
      ratio.min, ratio.max, ratios.size(), kGoalRatio, ratio.median <= kGoalRatio ? "erreicht" : "verfehlt",
      yardstick.median, yardstick.min, yardstick.max);
}
BENCHMARK(BM_TranscribeVersusBareCall)
    ->ArgsProduct({{5, 30}, {1, 2, 4}})
    ->ArgNames({"audio_s", "threads"})
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_LoadTinyModel(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load_tiny());
}
BENCHMARK(BM_LoadTinyModel)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr double kGoalAfterReleaseMs = 1.0;
// What the session's tick collects at most between two looks at the capture.
constexpr std::size_t kLastTickSamples = 4000;

std::vector<float> speech_of_seconds(std::size_t seconds) {
  const auto sample = assets::german_speech_sample();
  std::vector<float> samples;
  // A length that is no multiple of a chunk: the last one is padded.
  const std::size_t length = seconds * 16000 + 300;
  while (samples.size() < length) samples.insert(samples.end(), sample.begin(), sample.end());
  samples.resize(length);
  return samples;
}

double median_ms(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// The time from the end of a recording to its range: the detection has
// followed the recording up to the last tick, the samples of that tick (the
// worst case, a whole tick's worth), the padded last chunk and the folding
// remain. Beside it the library's detection over the whole recording, which
// the program ran here before.
void BM_VadAfterRelease(benchmark::State& state) {
  const auto seconds = static_cast<std::size_t>(state.range(0));
  const auto model = speech::vad_load(assets::silero_model());
  if (!model) {
    state.SkipWithError("Das Silero-Modell fehlt");
    return;
  }
  const auto samples = speech_of_seconds(seconds);
  const std::span<const float> all(samples);
  const auto followed = all.first(samples.size() - kLastTickSamples);
  std::vector<double> after_release;
  for (auto _ : state) {
    const auto detection = (*model)->start_detection(0.5F);
    detection->feed(followed);
    const auto start = Clock::now();
    detection->feed(all.subspan(followed.size()));
    benchmark::DoNotOptimize(detection->finish(speech::Stopwatch{}));
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    after_release.push_back(took.count() * 1000.0);
  }
  assets::LibraryVad library;
  std::vector<double> whole;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(library.segments(samples, speech::vad_segment_rules(0.5F)));
    whole.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double ours = median_ms(after_release);
  state.counters["after_release_ms"] = ours;
  state.counters["library_whole_ms"] = median_ms(whole);
  fmt::print(
      "Sprachbereich nach dem Loslassen, {} s Diktat: {:.3f} ms (Ziel <= {:.1f} ms): {}; "
      "die Bibliothek über die ganze Aufnahme: {:.2f} ms\n",
      seconds, ours, kGoalAfterReleaseMs, ours <= kGoalAfterReleaseMs ? "erreicht" : "verfehlt", median_ms(whole));
}
BENCHMARK(BM_VadAfterRelease)
    ->Arg(3)
    ->Arg(10)
    ->ArgName("audio_s")
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Whether the detection keeps pace with the recording: the computation of
// one 32 ms chunk.
void BM_VadChunk(benchmark::State& state) {
  const auto model = speech::vad_load(assets::silero_model());
  if (!model) {
    state.SkipWithError("Das Silero-Modell fehlt");
    return;
  }
  const auto samples = speech_of_seconds(1);
  speech::SileroState recurrent;
  std::size_t at = 0;
  for (auto _ : state) {
    const std::span<const float, speech::kSileroChunk> chunk(samples.data() + at, speech::kSileroChunk);
    benchmark::DoNotOptimize(speech::silero_probability((*model)->weights(), recurrent, chunk));
    at = (at + speech::kSileroChunk) % (samples.size() - speech::kSileroChunk);
  }
}
BENCHMARK(BM_VadChunk)->Unit(benchmark::kMicrosecond);

void BM_Sha256SparseFile(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "zarvo-bench-sparse.bin";
  constexpr std::uint64_t kSize = 1ULL << 30;
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, kSize);
  for (auto _ : state) benchmark::DoNotOptimize(speech::hash_file_blocking(path, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  std::filesystem::remove(path);
}
BENCHMARK(BM_Sha256SparseFile)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
