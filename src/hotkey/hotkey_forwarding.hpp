#pragma once
// The hook's events on their way to the session actor, and the watchdog that
// checks every two minutes whether the hook is still installed.

#include <asio.hpp>

#include <chrono>
#include <cstdint>

#include "base/runtime/runtime.hpp"
#include "base/runtime/unbounded_channel.hpp"
#include "hotkey/hook_status.hpp"
#include "hotkey/hotkey_event.hpp"

namespace zarvo::hotkey {

inline constexpr std::chrono::seconds kHookWatchdogPeriod{120};

// Runs until the channel is closed and drained. The edit key's release
// means nothing to the session and stays here; every other event goes on.
asio::awaitable<void> forward_hotkey_events(runtime::UnboundedChannel<HotkeyEvent> events, HotkeyEventSender send);
void spawn_hotkey_forwarding(runtime::Runtime& runtime, runtime::UnboundedChannel<HotkeyEvent> events,
                             HotkeyEventSender send);

// One look of the watchdog: the events seen since the last look, or an ERROR
// line when the hook is gone.
class HookWatchdogCheck {
 public:
  explicit HookWatchdogCheck(const HookStatus& status) : status_(status) {}
  void check();

 private:
  const HookStatus& status_;
  std::uint64_t last_seen_ = 0;
};

asio::awaitable<void> hook_watchdog(const HookStatus& status, std::chrono::steady_clock::duration period);
void spawn_hook_watchdog(runtime::Runtime& runtime, const HookStatus& status,
                         std::chrono::steady_clock::duration period = kHookWatchdogPeriod);

}  // namespace zarvo::hotkey
