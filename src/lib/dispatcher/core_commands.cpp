#include "lib/dispatcher/core_commands.hpp"

#include "commands/settings.hpp"
#include "core/app_state.hpp"
#include "lib/dispatcher/reply.hpp"
#include "llm/llm_clients.hpp"
#include "stats/stats_store.hpp"

namespace zarvo::lib {
namespace {

commands::SettingsCommandContext settings_context(const CommandArgs& args, const SettingsServices& services) {
  return {*args.app_state(),
          services.events,
          services.autostart,
          args.state<stats::StatsStore>("stats"),
          args.state<llm::LlmClients>("llm"),
          services.hook};
}

}  // namespace

Result<void> register_core_commands(Dispatcher& dispatcher, SettingsServices services) {
  return register_all({
      dispatcher.register_sync(
          "get_settings",
          [](const CommandArgs& args) -> Result<CommandReply> { return commands::get_settings(*args.app_state()); }),
      dispatcher.register_sync("save_settings",
                               [services](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::save_settings(settings_context(args, services),
                                                                args.settings("settings"));
                               }),
      dispatcher.register_sync("reset_settings",
                               [services](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::reset_settings(*args.app_state(), services.events,
                                                                 args.state<stats::StatsStore>("stats"), services.hook);
                               }),
      dispatcher.register_sync("get_session_state",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return core::get_session_state(args.app_state()->session_status);
                               }),
      dispatcher.register_sync("reset_session",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 auto& state = *args.app_state();
                                 return core::reset_session(state.session_status, state.state_tx);
                               }),
      dispatcher.register_sync("debug_set_state",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return core::debug_set_state(args.session_state("next"));
                               }),
  });
}

}  // namespace zarvo::lib
