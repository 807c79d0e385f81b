#include "lib/dispatcher/discord_commands.hpp"

#include "base/runtime/blocking_pool.hpp"
#include "commands/discord.hpp"
#include "core/app_state.hpp"

namespace zarvo::lib {
namespace {

using discord::DiscordService;

std::shared_ptr<core::AppState> app_state(const CommandArgs& args) {
  return args.shared_state<core::AppState>("state");
}
std::shared_ptr<DiscordService> discord_service(const CommandArgs& args) {
  return args.shared_state<DiscordService>("discordService");
}

asio::awaitable<Result<CommandReply>> as_null(asio::awaitable<Result<void>> task) {
  auto outcome = co_await std::move(task);
  if (!outcome) co_return fail(std::move(outcome.error()));
  co_return CommandReply{};
}

}  // namespace

Result<void> register_discord_commands(Dispatcher& dispatcher, std::shared_ptr<DiscordService> service) {
  const std::initializer_list<Result<void>> registrations = {
      dispatcher.register_async("get_discord_status",
                                [](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  auto asking = commands::get_discord_status(app_state(args), discord_service(args));
                                  auto status = co_await std::move(asking);
                                  if (!status) co_return fail(std::move(status.error()));
                                  co_return CommandReply{std::move(*status)};
                                }),
      dispatcher.register_sync("test_discord_hotkey",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::test_discord_hotkey(args.state<core::AppState>("state"),
                                                                      args.state<DiscordService>("discordService"));
                               }),
      // The keyring may wait for its unlock: never on the main thread.
      dispatcher.register_async("set_discord_client_secret",
                                [service](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  auto store = [service, secret = args.text("secret")] {
                                    return commands::set_discord_client_secret(*service, secret);
                                  };
                                  auto stored = co_await runtime::run_blocking(std::move(store));
                                  if (!stored) co_return fail(std::move(stored.error()));
                                  co_return CommandReply{};
                                }),
      dispatcher.register_async("has_discord_secret",
                                [service](CommandArgs) -> asio::awaitable<Result<CommandReply>> {
                                  auto ask = [service] { return commands::has_discord_secret(*service); };
                                  co_return CommandReply{co_await runtime::run_blocking(std::move(ask)) ? "true"
                                                                                                        : "false"};
                                }),
      dispatcher.register_async(
          "link_discord",
          [](CommandArgs args) { return as_null(commands::link_discord(app_state(args), discord_service(args))); }),
      dispatcher.register_async(
          "unlink_discord", [](CommandArgs args) { return as_null(commands::unlink_discord(discord_service(args))); }),
      dispatcher.register_async("set_discord_mute",
                                [](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  auto setting = commands::set_discord_mute(app_state(args), discord_service(args),
                                                                            args.boolean("mute"));
                                  auto muted = co_await std::move(setting);
                                  if (!muted) co_return fail(std::move(muted.error()));
                                  co_return CommandReply{*muted ? "true" : "false"};
                                }),
  };
  for (const auto& registered : registrations) {
    if (!registered) return registered;
  }
  return {};
}

}  // namespace zarvo::lib
