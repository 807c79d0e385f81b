#include "input/waits.hpp"

#include <thread>

namespace zarvo::input {

Waits real_waits() {
  return {system_clock(), [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }};
}

Waits manual_waits(ManualClock& clock) {
  return {clock, [&clock](std::chrono::milliseconds duration) { clock.advance(duration); }};
}

}  // namespace zarvo::input
