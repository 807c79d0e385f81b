#include "base/log_targets.hpp"
#include "hotkey/hotkey_forwarding.hpp"

#include "base/log.hpp"
#include "base/runtime/cancel_wait.hpp"

namespace zarvo::hotkey {
std::optional<SessionEvent> session_event_for(HotkeyEvent event) {
  switch (event) {
    case HotkeyEvent::Pressed: return SessionEvent::HotkeyPressed;
    case HotkeyEvent::Released: return SessionEvent::HotkeyReleased;
    case HotkeyEvent::Aborted: return SessionEvent::HotkeyAborted;
    case HotkeyEvent::Toggled: return SessionEvent::ToggleRequested;
    case HotkeyEvent::PromptPressed: return SessionEvent::BearbeitenAngefordert;
    case HotkeyEvent::PromptReleased: return std::nullopt;
  }
  return std::nullopt;
}

asio::awaitable<void> forward_hotkey_events(runtime::UnboundedChannel<HotkeyEvent> events, SessionEventSender send) {
  while (const auto event = co_await events.receive()) {
    const auto command = session_event_for(*event);
    if (!command) {
      log::debug(kHotkeyLogTarget, "Loslassen der Bearbeiten-Taste, nichts zu tun",
                 {{"event", hotkey_event_name(*event)}});
      continue;
    }
    log::debug(kHotkeyLogTarget, "Hotkey-Ereignis weitergereicht",
               {{"event", hotkey_event_name(*event)}, {"command", session_event_name(*command)}});
    send(*command);
  }
  log::debug(kHotkeyLogTarget, "Hotkey-Weiterleitung beendet");
}

void spawn_hotkey_forwarding(runtime::Runtime& runtime, runtime::UnboundedChannel<HotkeyEvent> events,
                             SessionEventSender send) {
  runtime.spawn(forward_hotkey_events(std::move(events), std::move(send)));
}

void HookWatchdogCheck::check() {
  if (status_.thread_id.load() == 0) {
    log::error(kHotkeyLogTarget, "Tastaturhook läuft nicht mehr");
    return;
  }
  const std::uint64_t seen = status_.events_seen.load();
  log::debug(kHotkeyLogTarget, "Hook-Zustand", {{"events_seen", seen}, {"seit_letzter_pruefung", seen - last_seen_}});
  last_seen_ = seen;
}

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
