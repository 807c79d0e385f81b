#pragma once
// How many processors this process may run on. A container, a virtual
// machine's cpuset or `taskset` leaves fewer than the machine has, and
// threads beyond them only take turns.

#include <cstdint>

namespace zarvo::platform {

// At least 1.
std::uint32_t usable_processors();

}  // namespace zarvo::platform
