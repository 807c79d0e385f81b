#pragma once
// The hotkeys from the settings, once at program start: the keyboard hook
// thread, the forwarder of its events and the hook watchdog.

#include <memory>

#include "base/result.hpp"
#include "base/runtime/runtime.hpp"
#include "core/app_state.hpp"
#include "hotkey/hotkey_event.hpp"
#include "hotkey/keyboard_hook_thread.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/key_input.hpp"
#include "platform/keyboard_hook.hpp"

namespace zarvo::hotkey {

// The platform parts the hook thread owns for the whole run.
struct HotkeyParts {
  std::shared_ptr<platform::KeyboardHook> hook;
  std::shared_ptr<platform::KeyInputSender> taps;  // the mask key
  // The desktop's own shortcuts, in the hook's place when set.
  std::shared_ptr<platform::GlobalShortcuts> shortcuts = nullptr;
  // With `shortcuts`: what follows when the desktop refuses them.
  ShortcutsRefused refused = nullptr;
};

// Fails with the parse error of a combination, or when the hook thread
// cannot be started (or runs already); nothing is started then.
Result<void> start_hotkeys(runtime::Runtime& runtime, const core::AppState& state, HotkeyParts parts,
                           HotkeyEventSender send);

}  // namespace zarvo::hotkey
