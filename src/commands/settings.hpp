#pragma once
// The settings commands of the pages: read, save and reset the
// configuration. Each returns the reply as JSON text or the error to reply
// with.

#include <functional>
#include <string>

#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "core/app_state.hpp"
#include "hotkey/hook_shared.hpp"
#include "llm/settings_warm_up.hpp"
#include "platform/autostart.hpp"
#include "stats/count_deletion.hpp"

namespace zarvo::commands {

// Runs the file work of a save (the record is written and flushed to the
// disk) away from the main thread, the jobs in the order handed over.
using FileWork = std::function<void(std::function<void()> job)>;

// What the framework hands the settings commands.
struct SettingsCommandContext {
  core::AppState& state;
  EventSink& events;
  platform::Autostart& autostart;
  stats::CountDeletion& stats;
  llm::SettingsWarmUp& warm_up;
  // The keyboard hook's configuration; nullptr until the hook was set up.
  hotkey::HookShared* hook = nullptr;
  FileWork file_work;
};

Result<std::string> get_settings(core::AppState& state);
// `next` is the record read from the argument `settings`.
Result<std::string> save_settings(const SettingsCommandContext& context, core::Settings next);
// Deletes the counts whose switch the reset turns off, as a save does;
// leaves the autostart entry alone and starts no warm-up; `hook` may be null
// as above.
Result<std::string> reset_settings(core::AppState& state, EventSink& events, stats::CountDeletion& stats,
                                   hotkey::HookShared* hook, const FileWork& file_work);

// Hands the record's combinations to the hook; writes nothing when any of
// them does not parse or when the hook was never set up.
Result<void> apply_hotkey_settings(const core::Settings& settings, hotkey::HookShared* hook);
void report_settings_save_error(EventSink& events, const AppError& error);
void apply_autostart(platform::Autostart& autostart, bool wanted);

}  // namespace zarvo::commands
