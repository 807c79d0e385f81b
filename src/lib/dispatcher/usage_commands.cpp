/*
 * Binds the page's commands for usage statistics, telemetry and the sending or withdrawing of a
 * log report to their bodies in commands::. One function registers them all from a single list and
 * returns the first failure. The handlers capture the service settings, the upload context and the
 * event sink at registration, and look up "stats", "telemetry" and the settings at call time.
 * Quick answers are given synchronously, resetting the statistics runs on the blocking pool, and
 * the remaining commands await a task.
 */
#include "lib/dispatcher/usage_commands.hpp"

#include <initializer_list>

#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "commands/protokoll.hpp"
#include "commands/stats.hpp"
#include "commands/telemetry.hpp"
#include "core/app_state.hpp"
#include "lib/dispatcher/reply.hpp"
#include "stats/stats_store.hpp"
#include "telemetry/telemetry_state.hpp"

namespace zarvo::lib {
namespace {

using stats::StatsStore;
using telemetry::TelemetryState;

}  // namespace

Result<void> register_usage_commands(Dispatcher& dispatcher, UsageCommandServices services) {
  // A plain pointer to the sink itself, so it stays valid after the services parameter is gone but
  // does not keep the sink alive: the sink must outlive the handlers and their jobs.
  auto* events = &services.events;
  const auto service = services.service;
  // Bundles the service with the function that describes the machine. The sending handler keeps
  // its own copy.
  const commands::LogUploadContext upload{services.service, services.describe_machine};
  return register_all({
      dispatcher.register_sync("get_usage_stats",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::get_usage_stats(args.state<StatsStore>("stats"));
                               }),
      // The emptied file is flushed to the disk: not on the main thread.
      dispatcher.register_async("reset_usage_stats",
                                [events](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  // The job shares ownership of the store, so the store stays
                                  // alive until the reset is done, even after the call has let go
                                  // of it.
                                  auto reset = [events, store = args.shared_state<StatsStore>("stats")] {
                                    return commands::reset_usage_stats(*events, *store);
                                  };
                                  // The body's result is turned into the answer directly, without
                                  // reply(), as it has no failure to pass on.
                                  co_return CommandReply(co_await runtime::run_blocking(std::move(reset)));
                                }),
      dispatcher.register_sync("get_telemetry_info",
                               [service](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::get_telemetry_info(args.state<TelemetryState>("telemetry"), service);
                               }),
      dispatcher.register_sync("start_telemetry",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::start_telemetry(args.state<TelemetryState>("telemetry"));
                               }),
      dispatcher.register_async("delete_telemetry_data",
                                [service](CommandArgs args) -> asio::awaitable<PlainResult> {
                                  // The task shares ownership of the telemetry state, which keeps
                                  // it alive across the waits of the deletion.
                                  auto deleting = commands::delete_telemetry_data(
                                      args.shared_state<TelemetryState>("telemetry"), service);
                                  auto deleted = co_await std::move(deleting);
                                  // A failed deletion ends the coroutine here and reaches the page
                                  // as it is; a success falls through to the null answer.
                                  CO_TRY(deleted);
                                  co_return CommandReply{};
                                }),
      dispatcher.register_async("protokoll_senden",
                                [upload](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  // Copied at the moment of the call and moved into the task, so
                                  // settings changed while the report is on its way do not affect
                                  // it.
                                  auto settings = args.app_state()->settings.copy();
                                  // The report text is a required argument, the note may be
                                  // absent. The args live in the coroutine's frame and so last
                                  // until the task has finished.
                                  auto sending = commands::protokoll_senden(
                                      upload, std::move(settings), args.text("bericht"), args.optional_text("notiz"));
                                  co_return reply(co_await std::move(sending));
                                }),
      dispatcher.register_async("protokoll_zuruecknehmen",
                                [service](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  // Needs no managed state: the service settings and the code from
                                  // the page are all that is passed on.
                                  auto withdrawing = commands::protokoll_zuruecknehmen(service, args.text("code"));
                                  co_return reply(co_await std::move(withdrawing));
                                }),
  });
}

}  // namespace zarvo::lib
