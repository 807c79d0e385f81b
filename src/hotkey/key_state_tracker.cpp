/*
 * Looks up held keys by the low byte of their code; the generic 0x11, for example, is down when
 * 0xA2 alone is.
 */
#include "hotkey/key_state_tracker.hpp"

namespace zarvo::hotkey {

bool KeyStateTracker::is_down(std::uint16_t vk) {
  const auto held = [&](std::uint16_t code) { return down_[vk_index(code)]; };
  switch (vk) {
    case 0x10: return held(0x10) || held(0xA0) || held(0xA1);
    case 0x11: return held(0x11) || held(0xA2) || held(0xA3);
    case 0x12: return held(0x12) || held(0xA4) || held(0xA5);
    default: return held(vk);
  }
}

}  // namespace zarvo::hotkey
