#pragma once
// The parts of the desktop a text insertion, a selection fetch and the edit
// window's placement work with, as one bundle from the platform that opens
// them to the code that uses them. All shared, so that an insertion still
// running on the blocking pool keeps them alive.

#include <memory>

#include "platform/foreground_window.hpp"
#include "platform/insertion_abilities.hpp"
#include "platform/key_input.hpp"
#include "platform/modifier_state.hpp"
#include "platform/pointer_monitors.hpp"
#include "platform/system_clipboard.hpp"
#include "platform/window_activation.hpp"
#include "platform/window_round_trip.hpp"

namespace zarvo::platform {

struct InsertionParts {
  std::shared_ptr<ForegroundWindow> windows;
  std::shared_ptr<WindowActivation> activation;
  std::shared_ptr<WindowRoundTrip> round_trip;
  std::shared_ptr<SystemClipboard> clipboard;
  std::shared_ptr<KeyInputSender> keys;
  std::shared_ptr<ModifierState> held_keys;
  std::shared_ptr<PointerMonitors> screens;
  // Without the clipboard every text is typed, whatever the settings say;
  // without the window list the target stays unknown; the edit key works
  // only where the desktop offers all it needs.
  InsertionAbilities abilities{};
};

}  // namespace zarvo::platform
