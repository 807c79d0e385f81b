#pragma once
// The thread "zarvo-voice-hotkey": it runs the platform's keyboard hook, lets
// the hook logic decide each event, sends what it recognised on the event
// channel and taps the mask key; or, where the desktop binds the keys itself
// (the portal), it receives the desktop's shortcuts and sends their events.
// Nothing else happens on it.

#include <functional>
#include <memory>
#include <optional>

#include "base/result.hpp"
#include "base/runtime/unbounded_channel.hpp"
#include "hotkey/hook_shared.hpp"
#include "hotkey/hook_status.hpp"
#include "hotkey/hotkey_event.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/key_input.hpp"
#include "platform/keyboard_hook.hpp"

namespace zarvo::hotkey {

inline constexpr const char* kHookThreadName = "zarvo-voice-hotkey";

// What the thread goes on with when the desktop refuses its shortcuts.
struct HookFallback {
  std::shared_ptr<platform::KeyboardHook> hook;
  std::shared_ptr<platform::KeyInputSender> taps;
};
using ShortcutsRefused = std::function<std::optional<HookFallback>(const AppError& why)>;

struct HookWiring {
  std::shared_ptr<platform::KeyboardHook> hook;
  std::shared_ptr<platform::KeyInputSender> taps;
  runtime::UnboundedChannel<HotkeyEvent> events;
  // The process-wide configuration once it is set up (tests bring their own).
  HookShared* config = nullptr;
  HookStatus* status = nullptr;
  // When set, the thread runs these instead of `hook` (which may be none).
  std::shared_ptr<platform::GlobalShortcuts> shortcuts = nullptr;
  // With `shortcuts`: asked on the thread when the desktop refuses them or
  // cannot be reached. The hook it gives then runs, as in a session without
  // the desktop's shortcuts; without one the thread ends quietly. Unset: the
  // refusal ends the thread as a hook that cannot be set does.
  ShortcutsRefused refused = nullptr;
};

// Installs the hook and runs until the hook stops; the thread's body.
Result<void> run_keyboard_hook(const HookWiring& wiring);
// The same with the desktop's shortcuts, bound from the combinations of
// `wiring.config` as they stand when the thread starts.
Result<void> run_global_shortcuts(const HookWiring& wiring);
// run_keyboard_hook, with its failure logged.
void hook_thread_main(const HookWiring& wiring);
// Stores the combinations and starts the detached hook thread (with the
// hook or the shortcuts), once per process; a second call changes nothing
// and fails.
Result<void> install_hook(HookWiring wiring, const HookCombinations& combinations);

}  // namespace zarvo::hotkey
