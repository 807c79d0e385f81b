/*
 * Turns six synchronous commands into calls of functions in commands and core: each lambda reads
 * what it needs from CommandArgs by name and returns the function's result. Saving and resetting
 * the settings share one strand on the blocking pool, created once per registration, to which
 * their file jobs go. The handlers outlive the registration call, so they capture the services and
 * the strand by copy.
 */
#include "lib/dispatcher/core_commands.hpp"

#include "base/runtime/blocking_pool.hpp"
#include "commands/settings.hpp"
#include "core/app_state.hpp"
#include "lib/dispatcher/reply.hpp"
#include "llm/llm_clients.hpp"
#include "stats/stats_store.hpp"

namespace zarvo::lib {
namespace {

using FileQueue = asio::strand<asio::thread_pool::executor_type>;

// The file is flushed to the disk twice per save: never on the main thread.
// One queue keeps the writes in the order of the saves, and each job holds
// the record it writes from.
commands::FileWork file_work(const CommandArgs& args, const FileQueue& queue) {
  return [queue, state = args.app_state()](std::function<void()> job) {
    // post() queues the job and returns without running it inline, so the command does not wait
    // here for the write.
    asio::post(queue, [state, job = std::move(job)] { job(); });
  };
}

// Needs "stats" and "llm" among the command's declared parameters, because reading an undeclared
// one throws. save_settings declares both; reset_settings declares no "llm" and so passes its
// arguments one by one.
commands::SettingsCommandContext settings_context(const CommandArgs& args, const SettingsServices& services,
                                                  const FileQueue& queue) {
  return {*args.app_state(),
          services.events,
          services.autostart,
          args.state<stats::StatsStore>("stats"),
          args.state<llm::LlmClients>("llm"),
          services.hook,
          file_work(args, queue)};
}

}  // namespace

// Copies of services still refer to the caller's event sink and autostart object, which must
// outlive the handlers. The hook pointer is taken as it stands now; assigning it in the caller's
// struct later does not reach them.
Result<void> register_core_commands(Dispatcher& dispatcher, SettingsServices services) {
  const FileQueue queue = runtime::blocking_queue(services.executor);
  return register_all({
      dispatcher.register_sync(
          "get_settings",
          [](const CommandArgs& args) -> Result<CommandReply> { return commands::get_settings(*args.app_state()); }),
      dispatcher.register_sync("save_settings",
                               [services, queue](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::save_settings(settings_context(args, services, queue),
                                                                args.settings("settings"));
                               }),
      dispatcher.register_sync("reset_settings",
                               [services, queue](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::reset_settings(*args.app_state(), services.events,
                                                                 args.state<stats::StatsStore>("stats"), services.hook,
                                                                 file_work(args, queue));
                               }),
      dispatcher.register_sync("get_session_state",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return core::get_session_state(args.app_state()->session_status);
                               }),
      dispatcher.register_sync("reset_session",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 // The pointer from app_state() is released at the end of this
                                 // statement, so the reference relies on the AppState having
                                 // another owner.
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
