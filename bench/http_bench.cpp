// Download throughput from the loopback fake server: into a file, and into a
// sink that drops the bytes, so the two figures tell whether the disk or the
// client sets the pace. The body is made piece by piece as it is sent, so
// neither side holds the 256 MiB in memory.

#include <benchmark/benchmark.h>

#include "base/http/client.hpp"
#include "base/http/file_sink.hpp"
#include "support/fake_http_server.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::http {
namespace {

using testing::DownloadContent;
using testing::DownloadMode;
using testing::FakeHttpServer;

class DroppingSink final : public BodySink {
 public:
  std::expected<BodyWanted, std::string> begin(const ResponseHead&) override { return BodyWanted::yes; }
  std::expected<void, std::string> write(std::string_view piece) override {
    benchmark::DoNotOptimize(piece.data());
    return {};
  }
};

template <class MakeSink>
void download(benchmark::State& state, MakeSink make_sink) {
  const auto size = static_cast<std::uint64_t>(state.range(0)) << 20;
  FakeHttpServer server;
  server.serve_download("/model.bin", DownloadContent::pattern(size), DownloadMode::full);
  const Client client;
  for (auto _ : state) {
    auto sink = make_sink();
    const auto head = client.stream({Method::get, server.url("/model.bin")}, *sink);
    if (!head) state.SkipWithError(head.error().text.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_DownloadToFile(benchmark::State& state) {
  const testing::TempDir folder;
  download(state, [&] { return std::make_unique<FileSink>(folder.path() / "model.bin.part", 0); });
}

void BM_DownloadToNothing(benchmark::State& state) {
  download(state, [] { return std::make_unique<DroppingSink>(); });
}

BENCHMARK(BM_DownloadToFile)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadToNothing)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zarvo::http
