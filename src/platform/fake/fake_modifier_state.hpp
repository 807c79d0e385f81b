#pragma once
// Held keys for unit tests, set by the test.

#include <set>

#include "platform/modifier_state.hpp"

namespace zarvo::platform::fake {

class FakeModifierState final : public ModifierState {
 public:
  bool is_down(std::uint16_t vk) override { return held_.contains(vk); }
  void hold(std::uint16_t vk) { held_.insert(vk); }
  void release(std::uint16_t vk) { held_.erase(vk); }

 private:
  std::set<std::uint16_t> held_;
};

}  // namespace zarvo::platform::fake
