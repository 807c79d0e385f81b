/*
 * Runs detect_gpu against a fake NVML library that answers as scripted, and checks the returned
 * GpuInfo, the init and shutdown counts and the captured log lines. A table starts from one
 * complete card and lets a row change at most one answer, so the expectation is the full record
 * with one field replaced, or no card. The script has to be set before detect_gpu runs, and the
 * counters are read after it. Further tests cover the memory record's version, a library lacking
 * the memory query and a missing library.
 */
#include "hardware/gpu_info.hpp"
#include "support/build_paths.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "base/log.hpp"
#include "hardware/fake_nvml/fake_nvml_loader.hpp"

namespace zarvo::hardware {
namespace {

using testing::FakeNvml;

// Result codes stay at the script's defaults, so a card built here answers in full until a row
// sets a code. Text longer than its array is cut one byte short of the end.
FakeNvmlScript card(const char* name, const char* driver, unsigned long long total, unsigned long long free) {
  FakeNvmlScript script;
  std::strncpy(script.name, name, sizeof script.name - 1);
  std::strncpy(script.driver, driver, sizeof script.driver - 1);
  script.total_bytes = total;
  script.free_bytes = free;
  script.major = 8;
  script.minor = 6;
  return script;
}

constexpr unsigned long long kGiB = 1ull << 30;

struct GpuCase {
  std::string name;
  void (*script)(FakeNvmlScript&);
  void (*expected)(GpuInfo&);  // null: no card is reported
  // 1 once init has succeeded, even if no card follows; 0 where init was refused, as there is no
  // session to close.
  int shutdowns;
};

void unchanged(FakeNvmlScript&) {}
void as_read(GpuInfo&) {}

TEST(DetectGpu, ReportsTheFirstCardWithFallbacksForUnreadableFields) {
  const FakeNvml nvml(zarvo::testing::paths::fake_nvml);
  ASSERT_TRUE(nvml.loaded()) << dlerror();
  // 6,442,450,943 free bytes are 6143 MiB: the fraction is dropped.
  const auto base = card("NVIDIA GeForce RTX 3060", "550.54.14", 12 * kGiB, 6442450943ull);
  const GpuInfo full{"NVIDIA GeForce RTX 3060", "550.54.14", 12288, 6143, "8.6"};
  const GpuCase cases[] = {
      {"card", unchanged, as_read, 1},
      {"init refused", [](FakeNvmlScript& s) { s.init_result = 9; }, nullptr, 0},
      {"no card", [](FakeNvmlScript& s) { s.handle_result = 6; }, nullptr, 1},
      {"memory refused", [](FakeNvmlScript& s) { s.memory_result = 3; }, nullptr, 1},
      {"name refused", [](FakeNvmlScript& s) { s.name_result = 3; },
       [](GpuInfo& g) { g.name = "Unbekannte NVIDIA-Karte"; }, 1},
      {"name not UTF-8", [](FakeNvmlScript& s) { std::strcpy(s.name, "RTX \xff"); },
       [](GpuInfo& g) { g.name = "Unbekannte NVIDIA-Karte"; }, 1},
      {"driver refused", [](FakeNvmlScript& s) { s.driver_result = 3; }, [](GpuInfo& g) { g.driver = ""; }, 1},
      {"compute refused", [](FakeNvmlScript& s) { s.compute_result = 3; },
       [](GpuInfo& g) { g.compute_capability = std::nullopt; }, 1},
      {"compute 12.0",
       [](FakeNvmlScript& s) {
         s.major = 12;
         s.minor = 0;
       },
       [](GpuInfo& g) { g.compute_capability = "12.0"; }, 1},
  };
  for (const auto& c : cases) {
    auto script = base;
    c.script(script);
    nvml.script(script);
    std::optional<GpuInfo> expected;
    // emplace stores a copy of full and hands back a reference, so the row edits the expectation
    // in place; a null pointer leaves it empty.
    if (c.expected != nullptr) c.expected(expected.emplace(full));
    log::LogCapture capture;
    EXPECT_EQ(detect_gpu(nvml.path()), expected) << c.name;
    // The rows share one fake, so exactly 1 also requires the count to start over with each row.
    EXPECT_EQ(nvml.calls().inits, 1) << c.name;
    EXPECT_EQ(nvml.calls().shutdowns, c.shutdowns) << c.name;
    const auto found = capture.with_message("Grafikkarte erkannt", kGpuLogTarget);
    const auto unavailable = capture.with_message("NVML nicht verfügbar", kGpuLogTarget);
    EXPECT_EQ(found.size(), expected ? 1u : 0u) << c.name;
    // In this table only a refused init counts as unavailable; a missing card or memory answer
    // produces neither line.
    EXPECT_EQ(unavailable.size(), script.init_result != 0 ? 1u : 0u) << c.name;
    if (expected && !found.empty()) {
      EXPECT_EQ(found[0].field("name")->value, expected->name);
      EXPECT_EQ(found[0].field("treiber")->value, expected->driver);
      EXPECT_EQ(found[0].field("vram_mb")->value, "12288");
      EXPECT_EQ(found[0].field("frei_mb")->value, "6143");
      EXPECT_EQ(found[0].field("compute")->value, expected->compute_capability.value_or("?"));
    }
  }
}

TEST(DetectGpu, AsksForTheVersionTwoMemoryRecord) {
  const FakeNvml nvml(zarvo::testing::paths::fake_nvml);
  nvml.script(card("RTX", "1", kGiB, kGiB));
  ASSERT_TRUE(detect_gpu(nvml.path()));
  // The top byte is the record version, 2, and the rest its size, 0x28 or 40 bytes.
  EXPECT_EQ(nvml.calls().memory_version, 0x2000028u);
}

TEST(DetectGpu, ALibraryWithoutTheMemoryQueryGivesNoCardAndNoLine) {
  const FakeNvml nvml(zarvo::testing::paths::fake_nvml_without_memory_info);
  nvml.script(card("RTX", "1", kGiB, kGiB));
  log::LogCapture capture;
  EXPECT_EQ(detect_gpu(nvml.path()), std::nullopt);
  // Init worked before the gap showed, so the session still has to be closed.
  EXPECT_EQ(nvml.calls().shutdowns, 1);
  EXPECT_TRUE(capture.records().empty());
}

TEST(DetectGpu, NoLibraryGivesOneDebugLine) {
  log::LogCapture capture;
  EXPECT_EQ(detect_gpu("/nonexistent/libnvidia-ml.so.1"), std::nullopt);
  const auto lines = capture.with_message("NVML nicht verfügbar", kGpuLogTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::debug);
  EXPECT_NE(lines[0].field("error")->value.find("libnvidia-ml.so.1"), std::string::npos);
  EXPECT_EQ(capture.records().size(), 1u);
}

}  // namespace
}  // namespace zarvo::hardware
