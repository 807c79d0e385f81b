#pragma once
// What a Wayland client cannot see of the desktop, given as such: the keys
// the user holds (the program's virtual keyboard hands the target its own
// modifiers, so held keys never mix into what it types) and the pointer
// outside the program's own windows.

#include "platform/modifier_state.hpp"
#include "platform/pointer_monitors.hpp"

namespace zarvo::platform {

class VirtualKeyboardHeldKeys final : public ModifierState {
 public:
  bool is_down(std::uint16_t) override { return false; }
};

class UnseenPointer final : public PointerMonitors {
 public:
  std::optional<PointerPosition> pointer() override { return std::nullopt; }
  std::optional<MonitorArea> monitor_at(std::int32_t, std::int32_t) override { return std::nullopt; }
};

}  // namespace zarvo::platform
