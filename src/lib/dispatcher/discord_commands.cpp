/*
 * Adapts the Discord commands to the dispatcher; all but the hotkey test run as tasks. The
 * asynchronous lambdas come in two forms. Some hand shared pointers to a function in commands and
 * return the awaitable that reply() makes of its result. The two that deal with the client secret
 * are coroutines themselves: they pack the work into a closure, give it to ask_keyring() and
 * suspend until the result is back.
 */
#include "lib/dispatcher/discord_commands.hpp"

#include "commands/discord.hpp"
#include "core/app_state.hpp"
#include "lib/dispatcher/reply.hpp"
#include "secrets/keyring_queue.hpp"

namespace zarvo::lib {
namespace {

using discord::DiscordService;

std::shared_ptr<DiscordService> discord_service(const CommandArgs& args) {
  return args.shared_state<DiscordService>("discordService");
}

}  // namespace

Result<void> register_discord_commands(Dispatcher& dispatcher, std::shared_ptr<DiscordService> service) {
  return register_all({
      dispatcher.register_async("get_discord_status",
                                [](CommandArgs args) {
                                  // This lambda is not a coroutine: args is destroyed when it
                                  // returns, before the awaitable has finished. It therefore hands
                                  // over shared pointers, not references to the objects.
                                  return reply(commands::get_discord_status(args.app_state(), discord_service(args)));
                                }),
      dispatcher.register_sync("test_discord_hotkey",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::test_discord_hotkey(*args.app_state(), *discord_service(args));
                               }),
      // The keyring may wait for its unlock: never on the main thread.
      dispatcher.register_async("set_discord_client_secret",
                                [service](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  // The closure owns a copy of the secret and a share of the
                                  // service, so running it touches neither args nor the lambda's
                                  // captures.
                                  auto store = [service, secret = args.text("secret")] {
                                    return commands::set_discord_client_secret(*service, secret);
                                  };
                                  co_return reply(co_await secrets::ask_keyring(std::move(store)));
                                }),
      dispatcher.register_async("has_discord_secret",
                                [service](CommandArgs) -> asio::awaitable<Result<CommandReply>> {
                                  auto ask = [service] { return commands::has_discord_secret(*service); };
                                  co_return reply(co_await secrets::ask_keyring(std::move(ask)));
                                }),
      dispatcher.register_async(
          "link_discord",
          [](CommandArgs args) { return reply(commands::link_discord(args.app_state(), discord_service(args))); }),
      dispatcher.register_async(
          "unlink_discord", [](CommandArgs args) { return reply(commands::unlink_discord(discord_service(args))); }),
      dispatcher.register_async("set_discord_mute",
                                [](CommandArgs args) {
                                  return reply(commands::set_discord_mute(args.app_state(), discord_service(args),
                                                                          args.boolean("mute")));
                                }),
  });
}

}  // namespace zarvo::lib
