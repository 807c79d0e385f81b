/*
 * Checks the JSON text of a hardware report character by character, then runs detect_hardware
 * against the fake NVML library and looks at the backend and at the order of the log lines.
 */
#include "hardware/hardware_info.hpp"
#include "support/build_paths.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"

namespace zarvo::hardware {
namespace {

TEST(HardwareInfo, JsonHasTheReportsKeysInOrderAndNullsForWhatIsAbsent) {
  const HardwareInfo with_card{
      {"AMD Ryzen 7", 8, 16, 31999, 20000}, GpuInfo{"RTX 4070", "550.1", 12282, 11000, "8.9"}, "cpu"};
  EXPECT_EQ(
      hardware_json(with_card),
      R"({"system":{"cpu":"AMD Ryzen 7","physicalCores":8,"logicalCores":16,"totalRamMb":31999,"availableRamMb":20000},)"
      R"("gpu":{"name":"RTX 4070","driver":"550.1","totalVramMb":12282,"freeVramMb":11000,"computeCapability":"8.9"},)"
      R"("compiledBackend":"cpu"})");
  // An unknown core count and an absent card become null, while a memory size of 0 stays a number.
  HardwareInfo bare{{"Unbekannter Prozessor", std::nullopt, 1, 0, 0}, std::nullopt, "cuda"};
  EXPECT_EQ(
      hardware_json(bare),
      R"({"system":{"cpu":"Unbekannter Prozessor","physicalCores":null,"logicalCores":1,"totalRamMb":0,"availableRamMb":0},)"
      R"("gpu":null,"compiledBackend":"cuda"})");
  const HardwareInfo without_capability{{"x", 1, 1, 1, 1}, GpuInfo{"RTX", "", 1, 1, std::nullopt}, "cpu"};
  // The closing brace in the searched text pins computeCapability as the last key of the gpu
  // object.
  EXPECT_NE(hardware_json(without_capability).find(R"("computeCapability":null})"), std::string::npos);
}

TEST(HardwareInfo, TheProcessorLineComesFirstAndTheBackendIsThisBuilds) {
  log::LogCapture capture;
  HardwareSources sources;
  sources.nvml_library = zarvo::testing::paths::fake_nvml;  // the fake answers with a card by default
  const auto report = detect_hardware(sources);
  EXPECT_EQ(report.compiled_backend, "cpu");
  EXPECT_TRUE(report.gpu.has_value());
  const auto records = capture.records();
  // Exactly two records: the processor's, then the card's. A debug line about a missing library
  // would break the count as well.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].message, "Rechner erkannt");
  EXPECT_EQ(records[1].message, "Grafikkarte erkannt");
}

}  // namespace
}  // namespace zarvo::hardware
