// Start-up reads and validates settings.json once; every save writes it.
#include <benchmark/benchmark.h>

#include "base/read_file.hpp"
#include "core/config/settings_file.hpp"
#include "core/config/settings_read.hpp"
#include "core/config/validation.hpp"
#include "support/build_paths.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace zarvo;

std::string default_file_text() {
  return read_file_bytes(std::filesystem::path(zarvo::testing::paths::source_dir) / "tests" / "core" /
                         "default_settings.json")
      .value();
}

// The file is read once before the loop, so the timed passes cover parsing and validation without
// disk access.
void BM_ReadAndValidateDefaultFile(benchmark::State& state) {
  const std::string text = default_file_text();
  for (auto _ : state) {
    auto settings = core::deserialize_settings(text);
    benchmark::DoNotOptimize(core::validate_settings(*settings));
  }
  // Iterations times the text's length gives the bytes handled in all, from which the library
  // derives a rate per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadAndValidateDefaultFile);

void BM_LoadDefaultFile(benchmark::State& state) {
  testing::TempDir dir;
  const auto path = dir.path() / "settings.json";
  core::AppState app(core::default_settings());
  // The path has to be set before persist_settings, which gets no other target; the loop then
  // loads from this same path.
  app.config_path.set(path);
  (void)core::persist_settings(app);
  for (auto _ : state) {
    // A fresh record for each load, so nothing noted by one pass carries over into the next.
    DamagedFiles damaged;
    benchmark::DoNotOptimize(core::load_settings(path, damaged));
  }
}
BENCHMARK(BM_LoadDefaultFile);

void BM_SaveSettings(benchmark::State& state) {
  testing::TempDir dir;
  core::AppState app(core::default_settings());
  app.config_path.set(dir.path() / "de.zarvo.voice" / "settings.json");
  for (auto _ : state) {
    // Building the default settings and applying them is timed along with the save.
    auto applied = core::apply_settings(app, core::default_settings());
    benchmark::DoNotOptimize(applied);
    benchmark::DoNotOptimize(core::persist_settings(app));
  }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
