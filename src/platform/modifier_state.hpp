#pragma once
// Which keys are held right now, asked by Windows virtual-key code.

#include <cstdint>
#include <span>
#include <vector>

namespace zarvo::platform {

class ModifierState {
 public:
  virtual ~ModifierState() = default;
  // `vk` may be a generic code (0x11 Ctrl) or a sided one (0xA2 left Ctrl).
  virtual bool is_down(std::uint16_t vk) = 0;
  // Those of `vks` that are held. A keyboard that is asked over a connection
  // answers all of them in one look.
  virtual std::vector<std::uint16_t> held_of(std::span<const std::uint16_t> vks) {
    std::vector<std::uint16_t> held;
    for (const auto vk : vks)
      if (is_down(vk)) held.push_back(vk);
    return held;
  }
};

}  // namespace zarvo::platform
