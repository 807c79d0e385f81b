/*
 * Checks how a hardware record and a version string become the machine description used in the
 * reports, first without a graphics card and then with one.
 */
#include "commands/usage_sources.hpp"

#include <gtest/gtest.h>

namespace zarvo::commands {
namespace {

TEST(UsageSources, TheMachineAsTheReportsDescribeIt) {
  hardware::HardwareInfo hardware;
  hardware.system.cpu = "Ryzen";
  hardware.system.physical_cores = 8;
  hardware.system.total_ram_mb = 32000;
  hardware.compiled_backend = "cuda";
  auto machine = describe_machine(hardware, "0.1.6");
  EXPECT_EQ(machine.variante, "cuda");
  EXPECT_EQ(machine.kerne, 8u);
  EXPECT_EQ(machine.gpu, std::nullopt);
  EXPECT_EQ(machine.vram_mb, std::nullopt);
  // Up to here the optional card was empty, which has to show as nullopt in the description, not
  // as empty text or 0.
  hardware.gpu.emplace();
  hardware.gpu->name = "RTX";
  hardware.gpu->driver = "550";
  hardware.gpu->total_vram_mb = 8192;
  machine = describe_machine(hardware, "0.1.6");
  EXPECT_EQ(machine.gpu, "RTX");
  EXPECT_EQ(machine.treiber, "550");
  EXPECT_EQ(machine.vram_mb, 8192u);
  EXPECT_EQ(machine.windows, "");
}

}  // namespace
}  // namespace zarvo::commands
