/*
 * Finds which of the given virtual keys are held by asking the server for its key map once per
 * call and testing each key's bit in it.
 */
#include "platform/x11/x11_modifier_state.hpp"

#include "platform/x11/x11_key_map.hpp"

namespace zarvo::platform {

Result<std::unique_ptr<X11ModifierState>> X11ModifierState::open() {
  return open_on_own_connection<X11ModifierState>();
}

bool X11ModifierState::is_down(std::uint16_t vk) { return !held_of({&vk, 1}).empty(); }

std::vector<std::uint16_t> X11ModifierState::held_of(std::span<const std::uint16_t> vks) {
  std::lock_guard lock(mutex_);
  char keys[32] = {};
  XQueryKeymap(display_.get(), keys);
  std::vector<std::uint16_t> held;
  for (const auto vk : vks) {
    for (const KeySym keysym : keysyms_for_virtual_key(vk)) {
      const KeyCode code = XKeysymToKeycode(display_.get(), keysym);
      // The map has one bit per key code: code 50 is bit 2 of byte 6.
      if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) {
        held.push_back(vk);
        // A generic code with both sides held is listed once.
        break;
      }
    }
  }
  return held;
}

}  // namespace zarvo::platform
