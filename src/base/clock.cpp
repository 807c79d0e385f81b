/*
 * Hands out one shared SystemClock, built on the first call.
 */
#include "base/clock.hpp"

namespace zarvo {

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace zarvo
