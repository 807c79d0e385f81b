#pragma once
// The held keys as the hook has seen them, so that the modifier test does not
// race the key events it is deciding about.

#include <bitset>

#include "platform/keyboard_hook.hpp"
#include "platform/modifier_state.hpp"

namespace zarvo::hotkey {

class KeyStateTracker final : public platform::ModifierState {
 public:
  // Generic modifier codes (0x10 to 0x12) are down when either side is.
  bool is_down(std::uint16_t vk) override;
  void apply(const platform::KeyEvent& event) { down_[vk_index(event.vk)] = event.down; }

 private:
  static std::size_t vk_index(std::uint16_t vk) { return vk & 0xFF; }
  std::bitset<256> down_;
};

}  // namespace zarvo::hotkey
