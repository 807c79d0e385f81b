// The model side's costs: a whole model download from the loopback server
// (transfer to disk, SHA-256 check, rename, check mark), the SHA-256 check of
// a model file alone, and the model list the pages ask for on every change.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "base/event_sink.hpp"
#include "base/runtime/runtime.hpp"
#include "commands/models.hpp"
#include "speech/file_hash.hpp"
#include "support/digest.hpp"
#include "support/fake_http_server.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::speech {
namespace {

namespace fs = std::filesystem;
using testing::DownloadContent;
using testing::DownloadMode;

// Accepts each event and reports success, so the download sees a working receiver while the
// benchmark pays for no delivery.
class DroppingEvents final : public EventSink {
 public:
  Result<void> emit(std::string_view, std::string) override { return {}; }
};

// Digest and length come from the same bytes, so an entry made from the served content passes the
// download's check. The catalogue's second entry, made from "vad", is not downloaded here.
ModelEntry bench_entry(const std::string& bytes) {
  return {"bench-model", "Bench", "ggml-bench.bin", testing::sha256_hex(bytes), "q5_0", "", "owner/models", "0123abcd",
          bytes.size(),  10};
}

// Only the catalogue's address goes into the environment, so the catalogue must outlive the state.
// BM_ModelDownload declares it first and thus destroys it later.
std::shared_ptr<SpeechState> bench_state(const fs::path& models_dir, const ModelCatalogue& catalogue) {
  SpeechEnvironment env;
  env.folders = {models_dir, std::nullopt};
  env.catalogue = &catalogue;
  return std::make_shared<SpeechState>(std::move(env));
}

void BM_ModelDownload(benchmark::State& state) {
  // The argument counts MiB: 128 << 20 is 134,217,728 bytes.
  const auto size = static_cast<std::uint64_t>(state.range(0)) << 20;
  const auto content = DownloadContent::pattern(size);
  const ModelCatalogue catalogue({bench_entry(content.bytes(0, size))}, bench_entry("vad"));
  testing::FakeHttpServer server;
  // The path has to agree with the strings in bench_entry: "owner/models", the revision "0123abcd"
  // and the file name. Changing one side alone leaves the download without its file.
  server.serve_download("/owner/models/resolve/0123abcd/ggml-bench.bin", content, DownloadMode::full);
  const testing::TempDir folder;
  const auto speech = bench_state(folder.path(), catalogue);
  const auto events = std::make_shared<DroppingEvents>();
  runtime::Runtime runtime;
  runtime.start();
  for (auto _ : state) {
    const auto downloaded =
        testing::run_task(runtime, commands::download_model(speech, events, server.url(""), "bench-model"));
    if (!downloaded) state.SkipWithError(downloaded.error().message().c_str());
    // Removing the model and its check mark gives the next round the same empty folder as the
    // first, and the pause keeps that work out of the time. After a failed download the files may
    // be absent, which fs::remove does not treat as an error.
    state.PauseTiming();
    fs::remove(folder.path() / "ggml-bench.bin");
    fs::remove(folder.path() / "ggml-bench.bin.sha256");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  // Stops the worker threads while the state, events, server and folder they may use still exist.
  runtime.stop();
}

void BM_Sha256Check(benchmark::State& state) {
  const auto size = static_cast<std::uint64_t>(state.range(0)) << 20;
  const testing::TempDir folder;
  const auto file = folder.path() / "model.bin";
  // Written once before the loop, so neither generating nor writing the bytes is timed. The reads
  // may then come from the page cache rather than the disk.
  testing::write_file(file, DownloadContent::pattern(size).bytes(0, size));
  for (auto _ : state) {
    auto digest = hash_file_blocking(file, std::nullopt);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_GetModels(benchmark::State& state) {
  const testing::TempDir folder;
  const auto speech = bench_state(folder.path(), builtin_catalogue());
  // One model of each kind of state: a partial download, a file of the
  // wrong length, nothing.
  testing::write_file(folder.path() / "ggml-large-v3-turbo-q5_0.bin.part", std::string(1000, 'x'));
  testing::write_file(folder.path() / "ggml-large-v3-turbo-q8_0.bin", std::string(1000, 'x'));
  // Nothing changes the folder between rounds, so each call lists the same states.
  for (auto _ : state) {
    auto list = commands::get_models(*speech);
    benchmark::DoNotOptimize(list);
  }
}

// Real time is needed here because the calling thread mostly waits while runtime threads do the
// transfer; its CPU time alone would make the throughput look far too high.
BENCHMARK(BM_ModelDownload)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256Check)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetModels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarvo::speech
