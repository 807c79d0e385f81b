/*
 * Turns keyboard input into hotkey events on a detached thread that install_hook starts. The
 * thread runs either the platform's hook or the desktop's shortcuts, and a refusal of the
 * shortcuts can lead into the hook on the same thread. Callbacks send what was recognised into the
 * event channel, while the configuration and the status behind HookWiring are read and written
 * through atomic fields.
 */
#include "hotkey/keyboard_hook_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "base/log.hpp"
#include "hotkey/hook_logic.hpp"
#include "hotkey/key_state_tracker.hpp"
#include "hotkey/shortcut_bindings.hpp"

namespace zarvo::hotkey {
namespace {
// The low 16 bits of the combination are the key and bits 32 to 39 the second value:
// 0x0000000200000041 gives key 0x41 with 0x02. A key of 0 swallows nothing.
std::optional<platform::SwallowedCombo> combo_to_swallow(const HookShared& config) {
  const std::uint64_t combo = config.combo.load(std::memory_order_relaxed);
  const auto key = static_cast<std::uint16_t>(combo & 0xFFFF);
  if (!config.suppress.load(std::memory_order_relaxed) || key == 0) return std::nullopt;
  return platform::SwallowedCombo{key, static_cast<std::uint8_t>((combo >> 32) & 0xFF)};
}

void set_thread_name() {
  // Linux keeps 15 characters of a thread name.
  const std::string name = std::string(kHookThreadName).substr(0, 15);
  // The 18 characters become "zarvo-voice-hot"; a name over the limit would be refused and the
  // thread left unnamed.
  pthread_setname_np(pthread_self(), name.c_str());
}

std::atomic<bool> g_installed{false};

void mark_installed(HookStatus& status) {
  const auto thread_id = static_cast<std::uint32_t>(gettid());
  status.thread_id.store(thread_id);
  log::info(kKeyboardHookLogTarget, "Tastaturhook aktiv", {{"thread_id", thread_id}});
}

// How either body ends: `ran` is what the hook's or the shortcuts' run gave.
Result<void> hook_ended(HookStatus& status, const Result<void>& ran) {
  if (!ran) {
    // The cause goes to the log only; the caller gets the general error kind.
    log::error(kKeyboardHookLogTarget, "Tastaturhook konnte nicht gesetzt werden", {{"error", ran.error()}});
    return fail(AppError(ErrorKind::hotkey_hook_failed));
  }
  status.thread_id.store(0);
  log::info(kKeyboardHookLogTarget, "Tastaturhook entfernt");
  return {};
}

}  // namespace

Result<void> run_keyboard_hook(const HookWiring& wiring) {
  KeyStateTracker keys;
  HookLogic logic(*wiring.status, keys);
  const auto on_key = [&](const platform::KeyEvent& event) {
    const HookOutcome outcome = logic.on_key(event, wiring.config);
    // Applied after the decision, so the tracker still shows the keys held before this event while
    // the logic runs.
    keys.apply(event);
    for (std::uint8_t i = 0; i < outcome.event_count; ++i) wiring.events.send(outcome.events[i]);
    // A tap of 0 means no mask key is wanted; otherwise press and release go out in one call.
    if (outcome.tap != 0) {
      const platform::KeyInput tap[] = {platform::key_down(outcome.tap), platform::key_up(outcome.tap)};
      (void)wiring.taps->send(tap);
    }
  };
  // While a new combination is recorded, the page must see every key.
  const auto swallow = [&]() -> std::optional<platform::SwallowedCombo> {
    if (wiring.status->capture_active.load()) return std::nullopt;
    return combo_to_swallow(*wiring.config);
  };
  const auto installed = [&] { mark_installed(*wiring.status); };
  return hook_ended(*wiring.status, wiring.hook->run(on_key, swallow, installed));
}

Result<void> run_global_shortcuts(const HookWiring& wiring) {
  const auto on_shortcut = [&](std::string_view id, bool active) {
    wiring.status->events_seen.fetch_add(1);
    // While a new combination is recorded, the shortcuts mean nothing.
    if (wiring.status->capture_active.load()) return;
    if (const auto event = shortcut_event(*wiring.config, id, active)) wiring.events.send(*event);
  };
  const auto installed = [&] { mark_installed(*wiring.status); };
  auto bindings = shortcut_bindings(load_combinations(*wiring.config));
  auto ran = wiring.shortcuts->run(std::move(bindings), on_shortcut, installed);
  // The fallback is asked for only when the run failed and a callback for the refusal is set.
  if (ran || !wiring.refused) return hook_ended(*wiring.status, ran);
  // Saved combinations go to the hook from now on, not to the desktop.
  wiring.config->desktop_shortcuts.store(nullptr);
  const auto fallback = wiring.refused(ran.error());
  // The empty result counts as a normal end: the thread id goes back to 0 and no error is logged.
  if (!fallback) return hook_ended(*wiring.status, {});
  // Only the source of the keys changes; config and status still point to the same objects.
  HookWiring hooked = wiring;
  hooked.shortcuts = nullptr;
  hooked.hook = fallback->hook;
  hooked.taps = fallback->taps;
  return run_keyboard_hook(hooked);
}

void hook_thread_main(const HookWiring& wiring) {
  set_thread_name();
  if (auto ran = wiring.shortcuts ? run_global_shortcuts(wiring) : run_keyboard_hook(wiring); !ran) {
    log::error(kKeyboardHookLogTarget, "Hook-Schleife beendet", {{"error", ran.error()}});
  }
}

Result<void> install_hook(HookWiring wiring, const HookCombinations& combinations) {
  // The exchange lets just one caller through, even when two arrive together.
  if (g_installed.exchange(true)) return fail(AppError::internal("Der Tastaturhook läuft bereits."));
  // Stored before the thread starts, because run_global_shortcuts builds its bindings from the
  // configuration as soon as it runs.
  store_combinations(*wiring.config, combinations);
  if (wiring.shortcuts) wiring.config->desktop_shortcuts.store(wiring.shortcuts);
  try {
    // The detached thread owns its wiring through the capture, but config and status are bare
    // pointers whose objects must outlive it.
    std::thread([wiring = std::move(wiring)] { hook_thread_main(wiring); }).detach();
  } catch (const std::system_error& error) {
    return fail(AppError::internal(std::string("Hook-Thread nicht gestartet: ") + error.what()));
  }
  return {};
}

}  // namespace zarvo::hotkey
