#pragma once
// The parts of the desktop an insertion or a selection fetch talks to.

#include "input/waits.hpp"
#include "platform/clipboard.hpp"
#include "platform/desktop_abilities.hpp"
#include "platform/foreground_window.hpp"
#include "platform/key_input.hpp"
#include "platform/modifier_state.hpp"
#include "platform/window_round_trip.hpp"

namespace zarvo::input {

struct InsertionDesktop {
  platform::ForegroundWindow& windows;
  platform::WindowRoundTrip& round_trip;
  platform::Clipboard& clipboard;
  platform::KeyInputSender& keys;
  platform::ModifierState& held_keys;
  Waits waits;
  platform::DesktopAbilities abilities{};
};

}  // namespace zarvo::input
