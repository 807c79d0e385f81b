/*
 * Save and reset follow the same path: note the count switches, replace the stored record, delete
 * the counts that were switched off, update the keyboard hook, queue the file write and reply with
 * the stored record. The record in memory leads and the file follows it through FileWork. A save
 * also checks the new record first, and brings the autostart entry into line and starts the
 * warm-up at the end.
 */
#include "commands/settings.hpp"

#include <string_view>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "core/config/settings_file.hpp"
#include "core/config/settings_write.hpp"
#include "core/config/validation.hpp"
#include "hotkey/hook_combinations.hpp"
#include "platform/keyboard_hook.hpp"

namespace zarvo::commands {
namespace {

// The file is written later: each job writes the record stored when it
// runs, so the last one writes the last save.
void persist_or_report(core::AppState& state, EventSink& events, const FileWork& file_work) {
  // The job holds references, so state and events must outlive every queued job. A failure reaches
  // the page as an event, since the command may have replied by the time the job runs.
  file_work([&state, &events] {
    if (auto saved = core::persist_settings(state); !saved) report_settings_save_error(events, saved.error());
  });
}

struct CountSwitches {
  bool words;
  bool targets;
};

// Both switches are read under one lock, so they belong to the same record. Callers must do this
// before apply_settings, which overwrites the old values.
CountSwitches count_switches(core::AppState& state) {
  return state.settings.read([](const core::Settings& s) {
    return CountSwitches{s.privacy.count_word_frequency, s.privacy.count_target_apps};
  });
}

// Counts the user no longer wants kept go, whatever switched them off.
void delete_switched_off_counts(stats::CountDeletion& stats, CountSwitches before, const core::Settings& stored) {
  // Only a change from on to off deletes: a switch that was already off, or that is being turned
  // on, leaves the counts alone.
  if (before.words && !stored.privacy.count_word_frequency) stats.delete_word_counts();
  if (before.targets && !stored.privacy.count_target_apps) stats.delete_target_counts();
}

}  // namespace

Result<std::string> get_settings(core::AppState& state) {
  return core::serialize_settings_value(state.settings.copy());
}

Result<std::string> save_settings(const SettingsCommandContext& context, core::Settings next) {
  TRY(core::parse_hotkey(next.hotkey.dictation));
  const auto before = count_switches(context.state);
  // Every check that can refuse the save runs before the stored record is
  // replaced, the hook's own parse included, so a refused save changes
  // nothing.
  TRY(core::validate_settings(next));
  TRY(hotkey::hook_combinations(next.hotkey));
  TRY(core::apply_settings(context.state, std::move(next)));

  // `next` has been moved from, so everything below works on a copy of the stored record, and the
  // reply shows what was really stored.
  const core::Settings stored = context.state.settings.copy();
  delete_switched_off_counts(context.stats, before, stored);
  // A null hook passes here, so settings can be saved before the hook is set up.
  if (auto hook = apply_hotkey_settings(stored, context.hook); !hook) {
    log::error(kSettingsLogTarget, "Diktattaste konnte nicht übernommen werden", {{"error", hook.error()}});
    return fail(hook.error());
  }
  persist_or_report(context.state, context.events, context.file_work);
  apply_autostart(context.autostart, stored.general.start_with_windows);
  context.warm_up.spawn(stored);
  return core::serialize_settings_value(stored);
}

Result<std::string> reset_settings(core::AppState& state, EventSink& events, stats::CountDeletion& stats,
                                   hotkey::HookShared* hook, const FileWork& file_work) {
  const auto before = count_switches(state);
  // The defaults take the same way into the state as a saved record, so the switch comparison
  // below works for both.
  TRY(core::apply_settings(state, core::default_settings()));
  const core::Settings stored = state.settings.copy();
  delete_switched_off_counts(stats, before, stored);
  (void)apply_hotkey_settings(stored, hook);
  persist_or_report(state, events, file_work);
  return core::serialize_settings_value(stored);
}

Result<void> apply_hotkey_settings(const core::Settings& settings, hotkey::HookShared* hook) {
  // Parsed before the null test, so a combination that does not parse is an error even when no
  // hook exists.
  auto combinations = hotkey::hook_combinations(settings.hotkey);
  TRY(combinations);
  if (hook == nullptr) return {};
  const bool suppress = hotkey::store_combinations(*hook, *combinations);
  log::info(kKeyboardHookLogTarget, "Diktattaste geändert",
            {{"combo", core::format_hotkey(combinations->dictation)}, {"suppress", suppress}});
  return {};
}

// The log entry keeps the error for support, the event shows it to the user.
void report_settings_save_error(EventSink& events, const AppError& error) {
  log::error(kSettingsLogTarget, "Einstellungen konnten nicht gespeichert werden", {{"error", error}});
  (void)emit_error_event(events, to_ipc_error(error));
}

void apply_autostart(platform::Autostart& autostart, bool wanted) {
  const auto registered = autostart.is_enabled();
  // A failed query counts as not enabled: with `wanted` true, enable() is then tried; with
  // `wanted` false, nothing is done.
  const bool enabled = registered.has_value() && *registered;
  // The entry is touched only when it differs from the wish, so an ordinary save leaves it alone.
  if (wanted == enabled) return;
  // A failure is logged and not returned, so it does not fail the save that led here.
  const auto changed = wanted ? autostart.enable() : autostart.disable();
  if (changed)
    log::info(kLibLogTarget, "Autostart angepasst", {{"aktiv", wanted}});
  else
    log::error(kLibLogTarget, "Autostart nicht änderbar", {{"error", changed.error().detail()}, {"aktiv", wanted}});
}

}  // namespace zarvo::commands
