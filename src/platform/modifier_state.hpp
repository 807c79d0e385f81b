#pragma once
// Which keys are held right now, asked by Windows virtual-key code.

#include <cstdint>

namespace zarvo::platform {

class ModifierState {
 public:
  virtual ~ModifierState() = default;
  // `vk` may be a generic code (0x11 Ctrl) or a sided one (0xA2 left Ctrl).
  virtual bool is_down(std::uint16_t vk) = 0;
};

}  // namespace zarvo::platform
