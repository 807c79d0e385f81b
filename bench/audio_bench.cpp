// Capture costs: converting one second of 48 or 44.1 kHz stereo to 16 kHz
// mono (goal <= 1 ms), and the data callback's work per device block.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "audio/capture.hpp"
#include "platform/fake/fake_audio_host.hpp"

namespace zarvo::audio {
namespace {

using platform::SampleFormat;
using platform::StreamConfig;

std::vector<float> stereo_speechlike(std::uint32_t rate, std::size_t frames) {
  std::vector<float> out;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const auto v = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * t) +
                                      0.1 * std::sin(2 * std::numbers::pi * 1800 * t));
    out.push_back(v);
    out.push_back(-v * 0.5f);
  }
  return out;
}

// The whole path from device blocks to drained 16 kHz samples: the callback
// mixes and queues 10 ms blocks, the owner drains every 250 ms. Prints the
// median second against the goal.
void one_second_to_16k(benchmark::State& state, std::uint32_t rate) {
  constexpr double kGoalMs = 1.0;
  platform::fake::FakeAudioHost host;
  auto device = host.add_input({"Mikrofon", StreamConfig{rate, 2, SampleFormat::f32}, {}, {}, {}});
  host.set_default_input(device);
  const std::size_t block_frames = rate / 100;
  const auto block = stereo_speechlike(rate, block_frames);
  std::vector<float> out;
  out.reserve(32000);
  std::vector<double> seconds_ms;
  for (auto _ : state) {
    auto capture = start_capture(host, std::nullopt, 1.0f);
    out.clear();
    const auto started = std::chrono::steady_clock::now();
    for (int b = 0; b < 100; ++b) {
      device->feed(block);
      if (b % 25 == 24) drain_capture(*capture, out);
    }
    finish_capture(*capture, out);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(took.count());
    seconds_ms.push_back(took.count() * 1000.0);
    benchmark::DoNotOptimize(out.data());
  }
  std::ranges::nth_element(seconds_ms, seconds_ms.begin() + static_cast<std::ptrdiff_t>(seconds_ms.size() / 2));
  const double median = seconds_ms[seconds_ms.size() / 2];
  state.SetLabel("per second of audio");
  fmt::print("1 s {} Hz Stereo zu 16 kHz Mono: {:.3f} ms (Ziel <= {:.0f} ms): {}\n", rate, median, kGoalMs,
             median <= kGoalMs ? "erreicht" : "verfehlt");
}

void BM_OneSecond48kStereoTo16kMono(benchmark::State& state) { one_second_to_16k(state, 48000); }
void BM_OneSecond44k1StereoTo16kMono(benchmark::State& state) { one_second_to_16k(state, 44100); }

// The resampler alone on one second of mono 48 kHz, in drain-sized chunks.
void BM_ResamplerOneSecond48k(benchmark::State& state) {
  auto stereo = stereo_speechlike(48000, 48000);
  std::vector<float> mono;
  for (std::size_t i = 0; i < stereo.size(); i += 2) mono.push_back(stereo[i]);
  std::vector<float> out;
  out.reserve(17000);
  for (auto _ : state) {
    Resampler resampler(48000);
    out.clear();
    for (std::size_t at = 0; at < mono.size(); at += 4096)
      resampler.push(std::span<const float>(mono).subspan(at, std::min<std::size_t>(4096, mono.size() - at)), out);
    resampler.flush(out);
    benchmark::DoNotOptimize(out.data());
  }
}

// What the stream thread spends on one 10 ms block of 48 kHz stereo.
void BM_CallbackPerBlock(benchmark::State& state) {
  auto [producer, consumer] = SampleRing::create(48000 * kRingSeconds);
  CaptureCallbackState callback(std::move(producer), std::make_shared<LevelMeter>(), 1.0f, 2);
  const auto block = stereo_speechlike(48000, 480);
  std::vector<float> sink(480);
  for (auto _ : state) {
    capture_callback(callback, std::span<const float>(block));
    consumer.pop(sink);  // keep room, as a draining owner does
  }
  state.SetLabel("480 frames, 2 channels");
}

BENCHMARK(BM_OneSecond48kStereoTo16kMono)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSecond44k1StereoTo16kMono)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResamplerOneSecond48k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackPerBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarvo::audio
