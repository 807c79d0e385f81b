/*
 * Covers two steps of processor detection: cleaning the raw brand bytes, and reading cores,
 * threads and memory from a proc and a sys tree. detect_system gets its roots from fixture, so
 * each case reads a prepared directory instead of the running machine, and the result is compared
 * both as a SystemInfo and as the one log line written for it.
 */
#include "hardware/system_info.hpp"
#include "support/build_paths.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "hardware/cpu_brand.hpp"

namespace zarvo::hardware {
namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(zarvo::testing::paths::source_dir) / "tests/hardware/fixtures";

// The explicit length keeps the NULs, which a plain C string would end at: 3 spaces, 40 characters
// of name, 4 written NULs and the literal's own terminator make 48.
std::string padded_brand() { return std::string("   Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz\0\0\0\0", 48); }

SystemSources fixture(const std::string& name) {
  return {kFixtures / name / "proc", kFixtures / name / "sys", padded_brand};
}

// Text after the first NUL is dropped, and trimming covers U+3000 and U+00A0 too. A single invalid
// byte empties the whole name instead of being cut out.
TEST(CpuBrand, CutAtNulTrimmedAndOnlyValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {padded_brand(), "Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz"},
      {std::string("AMD Ryzen 7 5800X\0 stale bytes", 30), "AMD Ryzen 7 5800X"},
      {"\t\n\v\f\r AMD EPYC\u3000\u00a0", "AMD EPYC"},
      {std::string(48, ' '), ""},
      {"Intel\xff", ""},
      {"", ""},
  };
  for (const auto& [raw, brand] : cases) EXPECT_EQ(cpu_brand_from_bytes(raw), brand) << raw;
}

#if defined(__x86_64__)
TEST(CpuBrand, ThisProcessorNamesItself) { EXPECT_FALSE(cpu_brand_from_bytes(cpuid_brand_bytes()).empty()); }
#endif

struct SystemCase {
  std::string fixture;
  SystemInfo expected;
};

TEST(DetectSystem, ReadsMemoryCoresAndThreadsWithTheirFallbacks) {
  const SystemCase cases[] = {
      // cpu4 is offline and does not count; memory fractions are dropped.
      {"two_cores_four_threads", {"Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz", 2, 4, 15931, 9645}},
      // cpu1 has no core list, so the core count is unknown.
      {"core_list_missing", {"Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz", std::nullopt, 2, 8192, 0}},
      // A CPU range no kernel writes is not followed to its end.
      {"endless_cpu_range", {"Unbekannter Prozessor", std::nullopt, 1, 8192, 0}},
      // Nothing to read at all.
      {"absent", {"Unbekannter Prozessor", std::nullopt, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    log::LogCapture capture;
    EXPECT_EQ(detect_system(fixture(c.fixture)), c.expected) << c.fixture;
    const auto lines = capture.with_message("Rechner erkannt", kSystemLogTarget);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::info);
    EXPECT_EQ(lines[0].field("cpu")->value, c.expected.cpu);
    EXPECT_EQ(lines[0].field("threads")->value, std::to_string(c.expected.logical_cores));
    EXPECT_EQ(lines[0].field("ram_mb")->value, std::to_string(c.expected.total_ram_mb));
    // An unknown core count leaves the field out of the line, so its presence has to match the
    // optional before either is read.
    const auto* cores = lines[0].field("kerne");
    ASSERT_EQ(cores != nullptr, c.expected.physical_cores.has_value()) << c.fixture;
    if (cores) {
      EXPECT_EQ(cores->value, std::to_string(*c.expected.physical_cores));
    }
  }
}

}  // namespace
}  // namespace zarvo::hardware
