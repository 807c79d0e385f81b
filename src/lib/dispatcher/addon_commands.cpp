#include "lib/dispatcher/addon_commands.hpp"

#include "commands/addons.hpp"

namespace zarvo::lib {
namespace {

using addons::AddonHost;

std::shared_ptr<core::AppState> app_state(const CommandArgs& args) {
  return args.shared_state<core::AppState>("state");
}
std::shared_ptr<AddonHost> addon_host(const CommandArgs& args) { return args.shared_state<AddonHost>("addons"); }

asio::awaitable<Result<CommandReply>> as_reply(asio::awaitable<std::string> task) {
  co_return CommandReply{co_await std::move(task)};
}

asio::awaitable<Result<CommandReply>> as_reply(asio::awaitable<Result<std::string>> task) {
  auto outcome = co_await std::move(task);
  if (!outcome) co_return fail(std::move(outcome.error()));
  co_return CommandReply{std::move(*outcome)};
}

}  // namespace

Result<void> register_addon_commands(Dispatcher& dispatcher) {
  const std::initializer_list<Result<void>> registrations = {
      dispatcher.register_async(
          "list_addons",
          [](CommandArgs args) { return as_reply(commands::list_addons(app_state(args), addon_host(args))); }),
      dispatcher.register_async(
          "sync_addons",
          [](CommandArgs args) { return as_reply(commands::sync_addons(app_state(args), addon_host(args))); }),
      dispatcher.register_async("addon_view",
                                [](CommandArgs args) {
                                  return as_reply(
                                      commands::addon_view(app_state(args), addon_host(args), args.text("id")));
                                }),
      dispatcher.register_async("addon_view_action",
                                [](CommandArgs args) {
                                  return as_reply(commands::addon_view_action(app_state(args), addon_host(args),
                                                                              args.text("id"), args.text("action"),
                                                                              args.optional_text("item")));
                                }),
      dispatcher.register_sync("parse_addon_source",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 auto parsed = commands::parse_addon_source(args.text("source"));
                                 if (!parsed) return fail(std::move(parsed.error()));
                                 return CommandReply{std::move(*parsed)};
                               }),
      dispatcher.register_async("check_addon_update",
                                [](CommandArgs args) {
                                  return as_reply(
                                      commands::check_addon_update(app_state(args), addon_host(args), args.text("id")));
                                }),
      dispatcher.register_async("install_addon",
                                [](CommandArgs args) {
                                  return as_reply(
                                      commands::install_addon(app_state(args), addon_host(args), args.text("source")));
                                }),
      dispatcher.register_async("uninstall_addon",
                                [](CommandArgs args) {
                                  return as_reply(
                                      commands::uninstall_addon(app_state(args), addon_host(args), args.text("id")));
                                }),
  };
  for (const auto& registered : registrations) {
    if (!registered) return registered;
  }
  return {};
}

}  // namespace zarvo::lib
