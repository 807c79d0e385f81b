#pragma once
// Modifiers the user still holds (the dictation key's, typically) would turn
// typed text into shortcuts; they are let go first.

#include "base/result.hpp"
#include "platform/key_input.hpp"
#include "platform/modifier_state.hpp"

namespace zarvo::input {

Result<void> release_held_modifiers(platform::ModifierState& held_keys, platform::KeyInputSender& keys);

}  // namespace zarvo::input
