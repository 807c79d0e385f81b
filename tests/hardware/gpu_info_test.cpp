#include "hardware/gpu_info.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "base/log.hpp"
#include "hardware/fake_nvml/fake_nvml_script.hpp"

namespace zarvo::hardware {
namespace {

// Holds a fake NVML library loaded, so that detect_gpu() finds the same
// instance with the script set here.
class FakeNvml {
 public:
  explicit FakeNvml(const char* path) : path_(path), handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~FakeNvml() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  FakeNvml(const FakeNvml&) = delete;
  FakeNvml& operator=(const FakeNvml&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  void script(const FakeNvmlScript& script) const {
    reinterpret_cast<FakeNvmlSetScript*>(dlsym(handle_, "fake_nvml_set_script"))(&script);
  }
  FakeNvmlCalls calls() const { return reinterpret_cast<FakeNvmlGetCalls*>(dlsym(handle_, "fake_nvml_calls"))(); }

 private:
  std::string path_;
  void* handle_;
};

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
  FakeNvmlScript script;
  std::optional<GpuInfo> expected;
  int shutdowns;
};

TEST(DetectGpu, ReportsTheFirstCardWithFallbacksForUnreadableFields) {
  const FakeNvml nvml(ZARVO_FAKE_NVML);
  ASSERT_TRUE(nvml.loaded()) << dlerror();
  const auto base = card("NVIDIA GeForce RTX 3060", "550.54.14", 12 * kGiB, 6442450943ull);
  auto no_init = base;
  no_init.init_result = 9;
  auto no_card = base;
  no_card.handle_result = 6;
  auto no_memory = base;
  no_memory.memory_result = 3;
  auto no_name = base;
  no_name.name_result = 3;
  auto bad_name = base;
  std::strcpy(bad_name.name, "RTX \xff");
  auto no_driver = base;
  no_driver.driver_result = 3;
  auto no_compute = base;
  no_compute.compute_result = 3;
  auto twelve = base;
  twelve.major = 12;
  twelve.minor = 0;

  // 6,442,450,943 free bytes are 6143 MiB: the fraction is dropped.
  const GpuInfo full{"NVIDIA GeForce RTX 3060", "550.54.14", 12288, 6143, "8.6"};
  const auto with = [&](auto change) {
    GpuInfo info = full;
    change(info);
    return std::optional(info);
  };
  const GpuCase cases[] = {
      {"card", base, full, 1},
      {"init refused", no_init, std::nullopt, 0},
      {"no card", no_card, std::nullopt, 1},
      {"memory refused", no_memory, std::nullopt, 1},
      {"name refused", no_name, with([](GpuInfo& g) { g.name = "Unbekannte NVIDIA-Karte"; }), 1},
      {"name not UTF-8", bad_name, with([](GpuInfo& g) { g.name = "Unbekannte NVIDIA-Karte"; }), 1},
      {"driver refused", no_driver, with([](GpuInfo& g) { g.driver = ""; }), 1},
      {"compute refused", no_compute, with([](GpuInfo& g) { g.compute_capability = std::nullopt; }), 1},
      {"compute 12.0", twelve, with([](GpuInfo& g) { g.compute_capability = "12.0"; }), 1},
  };
  for (const auto& c : cases) {
    nvml.script(c.script);
    log::LogCapture capture;
    EXPECT_EQ(detect_gpu(nvml.path()), c.expected) << c.name;
    EXPECT_EQ(nvml.calls().inits, 1) << c.name;
    EXPECT_EQ(nvml.calls().shutdowns, c.shutdowns) << c.name;
    const auto found = capture.with_message("Grafikkarte erkannt", kGpuLogTarget);
    const auto unavailable = capture.with_message("NVML nicht verfügbar", kGpuLogTarget);
    EXPECT_EQ(found.size(), c.expected ? 1u : 0u) << c.name;
    EXPECT_EQ(unavailable.size(), c.script.init_result != 0 ? 1u : 0u) << c.name;
    if (c.expected && !found.empty()) {
      EXPECT_EQ(found[0].field("name")->value, c.expected->name);
      EXPECT_EQ(found[0].field("treiber")->value, c.expected->driver);
      EXPECT_EQ(found[0].field("vram_mb")->value, "12288");
      EXPECT_EQ(found[0].field("frei_mb")->value, "6143");
      EXPECT_EQ(found[0].field("compute")->value, c.expected->compute_capability.value_or("?"));
    }
  }
}

TEST(DetectGpu, AsksForTheVersionTwoMemoryRecord) {
  const FakeNvml nvml(ZARVO_FAKE_NVML);
  nvml.script(card("RTX", "1", kGiB, kGiB));
  ASSERT_TRUE(detect_gpu(nvml.path()));
  EXPECT_EQ(nvml.calls().memory_version, 0x2000028u);
}

TEST(DetectGpu, ALibraryWithoutTheMemoryQueryGivesNoCardAndNoLine) {
  const FakeNvml nvml(ZARVO_FAKE_NVML_WITHOUT_MEMORY_INFO);
  nvml.script(card("RTX", "1", kGiB, kGiB));
  log::LogCapture capture;
  EXPECT_EQ(detect_gpu(nvml.path()), std::nullopt);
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
