/*
 * Runs two background coroutines, one passing hotkey events from the channel to the sender, the
 * other looking at the hook's status at intervals. The watchdog only logs; it does not reinstall
 * the hook.
 */
#include "hotkey/hotkey_forwarding.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/cancel_wait.hpp"

namespace zarvo::hotkey {

asio::awaitable<void> forward_hotkey_events(runtime::UnboundedChannel<HotkeyEvent> events, HotkeyEventSender send) {
  while (const auto event = co_await events.receive()) {
    if (*event == HotkeyEvent::PromptReleased) {
      log::debug(kHotkeyLogTarget, "Loslassen der Bearbeiten-Taste, nichts zu tun",
                 {{"event", hotkey_event_name(*event)}});
      continue;
    }
    send(*event);
  }
  log::debug(kHotkeyLogTarget, "Hotkey-Weiterleitung beendet");
}

void spawn_hotkey_forwarding(runtime::Runtime& runtime, runtime::UnboundedChannel<HotkeyEvent> events,
                             HotkeyEventSender send) {
  runtime.spawn(forward_hotkey_events(std::move(events), std::move(send)));
}

void HookWatchdogCheck::check() {
  if (status_.thread_id.load() == 0) {
    log::error(kHotkeyLogTarget, "Tastaturhook läuft nicht mehr");
    // Leaves last_seen_ alone, so the next successful look counts everything since the last
    // successful one.
    return;
  }
  const std::uint64_t seen = status_.events_seen.load();
  // With 120 events at the last look and 150 now, the difference is 30; the first look counts from
  // 0.
  log::debug(kHotkeyLogTarget, "Hook-Zustand", {{"events_seen", seen}, {"seit_letzter_pruefung", seen - last_seen_}});
  last_seen_ = seen;
}

// The coroutine keeps only a reference, so the status must outlive it, as the static from
// hook_status does.
asio::awaitable<void> hook_watchdog(const HookStatus& status, std::chrono::steady_clock::duration period) {
  HookWatchdogCheck watchdog(status);
  for (;;) {
    co_await runtime::sleep_for(period);
    watchdog.check();
  }
}

void spawn_hook_watchdog(runtime::Runtime& runtime, const HookStatus& status,
                         std::chrono::steady_clock::duration period) {
  runtime.spawn(hook_watchdog(status, period));
}

}  // namespace zarvo::hotkey
