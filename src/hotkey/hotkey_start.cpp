/*
 * Brings the hotkeys up in a fixed order: parse the settings, set up the shared configuration,
 * install the hook, then start the forwarder and the watchdog. A failure at either fallible step
 * returns its error before a task is spawned.
 */
#include "hotkey/hotkey_start.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "hotkey/hook_combinations.hpp"
#include "hotkey/hotkey_forwarding.hpp"
#include "hotkey/keyboard_hook_thread.hpp"

namespace zarvo::hotkey {
namespace {

std::string text_or_dash(const std::optional<core::Hotkey>& hotkey) {
  return hotkey ? core::format_hotkey(*hotkey) : "-";
}

}  // namespace

Result<void> start_hotkeys(runtime::Runtime& runtime, const core::AppState& state, HotkeyParts parts,
                           HotkeyEventSender send) {
  const core::Settings settings = state.settings.copy();
  // Parsed before HookShared::set_up is called, so a text that does not parse returns without this
  // call having published a configuration.
  const auto combinations = hook_combinations(settings.hotkey);
  TRY(combinations);
  runtime::UnboundedChannel<HotkeyEvent> events;
  HookWiring wiring{
      parts.hook, parts.taps, events, &HookShared::set_up(), &hook_status(), parts.shortcuts, std::move(parts.refused)};
  if (auto installed = install_hook(std::move(wiring), *combinations); !installed) {
    // No forwarder will read this channel, so it is closed before the error goes back.
    events.close();
    return fail(installed.error());
  }
  // The forwarder gets the same channel that the wiring was given, which joins the hook to the
  // sender.
  spawn_hotkey_forwarding(runtime, events, std::move(send));
  spawn_hook_watchdog(runtime, hook_status());
  log::info(kHotkeyLogTarget, "Diktattasten registriert",
            {{"combo", core::format_hotkey(combinations->dictation)},
             {"toggle", text_or_dash(combinations->toggle)},
             {"prompt", text_or_dash(combinations->prompt)}});
  return {};
}

}  // namespace zarvo::hotkey
