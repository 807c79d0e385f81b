/*
 * Counts the processors in the calling thread's affinity mask, falling back to the hardware's
 * count, with 1 as the floor.
 */
#include "platform/processors.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace zarvo::platform {

std::uint32_t usable_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Fails on machines with more processors than the fixed-size cpu_set_t can hold;
  // hardware_concurrency() may in turn return 0 for unknown.
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    return static_cast<std::uint32_t>(std::max(CPU_COUNT(&allowed), 1));
  }
  return std::max(std::thread::hardware_concurrency(), 1U);
}

}  // namespace zarvo::platform
