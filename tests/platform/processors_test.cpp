#include "platform/processors.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace zarvo::platform {
namespace {

// Runs on a thread of its own, so narrowing its processors leaves the
// rest of the suite as it was.
std::uint32_t usable_when_pinned_to(const std::vector<int>& cpus) {
  std::uint32_t usable = 0;
  std::thread([&] {
    cpu_set_t only;
    CPU_ZERO(&only);
    for (int cpu : cpus) CPU_SET(cpu, &only);
    if (sched_setaffinity(0, sizeof(only), &only) == 0) usable = usable_processors();
  }).join();
  return usable;
}

TEST(UsableProcessors, CountsOnlyTheProcessorsThisProcessMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  EXPECT_EQ(usable_processors(), cpus.size());
  EXPECT_EQ(usable_when_pinned_to({cpus.front()}), 1u);
  if (cpus.size() >= 2) {
    EXPECT_EQ(usable_when_pinned_to({cpus[0], cpus[1]}), 2u);
  }
}

}  // namespace
}  // namespace zarvo::platform
