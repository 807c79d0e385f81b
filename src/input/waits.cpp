/*
 * Pairs each clock with its matching sleep; the manual clock is held by reference and must outlive
 * its Waits.
 */
#include "input/waits.hpp"

#include "base/thread_role.hpp"

namespace zarvo::input {

Waits real_waits() {
  return {system_clock(), [](std::chrono::milliseconds duration) { pause_this_thread(duration); }};
}

Waits manual_waits(ManualClock& clock) {
  return {clock, [&clock](std::chrono::milliseconds duration) { clock.advance(duration); }};
}

}  // namespace zarvo::input
