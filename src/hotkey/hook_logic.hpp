#pragma once
// The keyboard hook's decisions for one key event: which combination went
// down or up, whether the event is swallowed, whether a mask key is tapped.
// No input or output of its own, so it runs inside the hook and in tests.

#include <array>
#include <cstdint>

#include "hotkey/hook_shared.hpp"
#include "hotkey/hook_status.hpp"
#include "hotkey/hotkey_event.hpp"
#include "platform/keyboard_hook.hpp"
#include "platform/modifier_state.hpp"
#include "platform/virtual_keys.hpp"

namespace zarvo::hotkey {

inline constexpr std::uint16_t kVkF13 = 0x7C;

struct HookOutcome {
  bool swallow = false;
  std::array<HotkeyEvent, 2> events{};
  std::uint8_t event_count = 0;
  std::uint16_t tap = 0;  // key to tap after the events; 0: none

  void emit(HotkeyEvent event) { events[event_count++] = event; }
};

// The modifier mask once the event has taken effect: the held keys, corrected
// for the event's own key when it is a modifier.
std::uint8_t current_modifiers(platform::ModifierState& keys, std::uint16_t vk, bool is_down);
bool is_modifier_key(std::uint16_t vk);

class HookLogic {
 public:
  HookLogic(HookStatus& status, platform::ModifierState& keys) : status_(status), keys_(keys) {}
  // `config` is null until the hook configuration is set.
  HookOutcome on_key(const platform::KeyEvent& event, HookShared* config);

 private:
  HookOutcome with_main_key(const platform::KeyEvent& event, HookShared& config, std::uint64_t combo);
  HookOutcome modifiers_only(const platform::KeyEvent& event, HookShared& config, std::uint8_t mask);

  HookStatus& status_;
  platform::ModifierState& keys_;
};

}  // namespace zarvo::hotkey
