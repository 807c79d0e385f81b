#include "lib/dispatcher/core_commands.hpp"

#include "commands/settings.hpp"
#include "core/app_state.hpp"
#include "llm/llm_clients.hpp"

namespace zarvo::lib {
namespace {

core::AppState& app_state(const CommandArgs& args) { return args.state<core::AppState>("state"); }

commands::SettingsCommandContext settings_context(const CommandArgs& args, const SettingsServices& services) {
  return {app_state(args), services.events, services.autostart, args.state<stats::CountDeletion>("stats"),
          args.state<llm::LlmClients>("llm"), services.hook};
}

// The reset declares only "state": it deletes no counts and starts no
// warm-up, so its context gets services that are never called.
class NoCountDeletion final : public stats::CountDeletion {
 public:
  void delete_word_counts() override {}
  void delete_target_counts() override {}
};

class NoWarmUp final : public llm::SettingsWarmUp {
 public:
  void spawn(core::Settings) override {}
};

Result<CommandReply> reset_settings(const CommandArgs& args, const SettingsServices& services) {
  NoCountDeletion no_counts;
  NoWarmUp no_warm_up;
  return commands::reset_settings({app_state(args), services.events, services.autostart, no_counts, no_warm_up,
                                   services.hook});
}

}  // namespace

Result<void> register_core_commands(Dispatcher& dispatcher, SettingsServices services) {
  const auto registrations = {
      dispatcher.register_sync("get_settings",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::get_settings(app_state(args));
                               }),
      dispatcher.register_sync("save_settings",
                               [services](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::save_settings(settings_context(args, services),
                                                                args.settings("settings"));
                               }),
      dispatcher.register_sync("reset_settings",
                               [services](const CommandArgs& args) { return reset_settings(args, services); }),
      dispatcher.register_sync("get_session_state",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return core::get_session_state(app_state(args).session_status);
                               }),
      dispatcher.register_sync("reset_session",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 auto& state = app_state(args);
                                 return core::reset_session(state.session_status, state.state_tx);
                               }),
      dispatcher.register_sync("debug_set_state",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return core::debug_set_state(args.session_state("next"));
                               }),
  };
  for (const auto& registered : registrations) {
    if (!registered) return registered;
  }
  return {};
}

}  // namespace zarvo::lib
