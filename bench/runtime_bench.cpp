// Channel throughput and the cost of a log call on the installed layers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/background_log_writer.hpp"
#include "base/clock.hpp"
#include "base/daily_file_writer.hpp"
#include "base/log.hpp"
#include "base/log_filter.hpp"
#include "base/log_layers.hpp"
#include "base/runtime/runtime.hpp"
#include "base/runtime/unbounded_channel.hpp"

namespace {

using namespace zarvo;

// A plain thread sends, a runtime task receives: the hotkey forwarder's path.
void BM_ChannelCrossThread(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  runtime::Runtime rt(1, 1);
  rt.start();
  for (auto _ : state) {
    runtime::UnboundedChannel<int> channel;
    auto received = asio::co_spawn(
        asio::make_strand(rt.context()),
        [channel]() -> asio::awaitable<int> {
          int total = 0;
          while (auto value = co_await channel.receive()) total += *value;
          co_return total;
        },
        asio::use_future);
    std::thread sender([&] {
      for (int i = 0; i < count; ++i) channel.send(1);
      channel.close();
    });
    sender.join();
    benchmark::DoNotOptimize(received.get());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChannelCrossThread)->Arg(10'000)->UseRealTime();

void BM_ChannelSendAndTake(benchmark::State& state) {
  runtime::UnboundedChannel<int> channel;
  for (auto _ : state) {
    channel.send(1);
    benchmark::DoNotOptimize(channel.try_receive());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChannelSendAndTake);

// The layers of a normal start: console "warn" (to /dev/null here) and the
// file "info,zarvo_voice_lib=debug" through the writer thread.
struct InstalledLogging {
  InstalledLogging() {
    folder = std::filesystem::temp_directory_path() / "zarvo-bench-logs";
    std::filesystem::create_directories(folder);
    auto daily = log::DailyFileWriter::open(folder, system_clock());
    writer = std::move(*log::BackgroundLogWriter::start(std::move(*daily)));
    log::install_layers(
        {std::make_shared<log::ConsoleLayer>(log::parse_filter_lenient("warn"), std::fopen("/dev/null", "w")),
         std::make_shared<log::FileLayer>(log::parse_filter_lenient("info,zarvo_voice_lib=debug"), writer)});
  }
  std::filesystem::path folder;
  std::shared_ptr<log::BackgroundLogWriter> writer;
};

InstalledLogging& installed_logging() {
  static InstalledLogging instance;
  return instance;
}

// Below every layer's level: one atomic load.
void BM_LogTraceDisabled(benchmark::State& state) {
  installed_logging();
  for (auto _ : state) log::trace("zarvo_voice_lib::audio::capture", "Block gelesen", {{"frames", 480}});
}
BENCHMARK(BM_LogTraceDisabled);

// A level some target may take, but not this one: the filters are asked.
void BM_LogDebugDisabledForTarget(benchmark::State& state) {
  installed_logging();
  for (auto _ : state) log::debug("whisper", "Segment", {{"n", 3}});
}
BENCHMARK(BM_LogDebugDisabledForTarget);

// Formatted and queued for the file; the writer thread does the writing.
// Lines beyond the queue's capacity are dropped and counted.
void BM_LogInfoToFile(benchmark::State& state) {
  auto& logging = installed_logging();
  const auto dropped_before = logging.writer->dropped();
  for (auto _ : state) {
    log::info("zarvo_voice_lib::core::state", "Zustandswechsel", {{"from", "idle"}, {"to", "recording"}});
  }
  logging.writer->flush();
  state.counters["dropped"] = static_cast<double>(logging.writer->dropped() - dropped_before);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogInfoToFile);

}  // namespace
