/*
 * Connects the add-on commands a page can call to the functions that carry them out. Each handler
 * takes its arguments and managed states out of CommandArgs, calls the matching function in
 * commands and passes the outcome through reply. All but the parsing of a source are registered as
 * asynchronous and work on the application state and the add-on host.
 */
#include "lib/dispatcher/addon_commands.hpp"

#include "commands/addons.hpp"
#include "lib/dispatcher/reply.hpp"

namespace zarvo::lib {
namespace {

using addons::AddonHost;

// The name and the type must both fit the managed state that was set up as "addons".
std::shared_ptr<AddonHost> addon_host(const CommandArgs& args) { return args.shared_state<AddonHost>("addons"); }

}  // namespace

Result<void> register_addon_commands(Dispatcher& dispatcher) {
  // The list is built in order and in full before register_all sees it, so a failed registration
  // does not keep the later ones from being attempted.
  return register_all({
      dispatcher.register_async(
          "list_addons",
          [](CommandArgs args) { return reply(commands::list_addons(args.app_state(), addon_host(args))); }),
      dispatcher.register_async(
          "sync_addons",
          [](CommandArgs args) { return reply(commands::sync_addons(args.app_state(), addon_host(args))); }),
      dispatcher.register_async("addon_view",
                                [](CommandArgs args) {
                                  return reply(
                                      commands::addon_view(args.app_state(), addon_host(args), args.text("id")));
                                }),
      dispatcher.register_async("addon_view_action",
                                [](CommandArgs args) {
                                  // The page may leave out "item" or send null, and the command
                                  // then gets an empty optional; "id" and "action" must be
                                  // strings.
                                  return reply(commands::addon_view_action(args.app_state(), addon_host(args),
                                                                           args.text("id"), args.text("action"),
                                                                           args.optional_text("item")));
                                }),
      dispatcher.register_sync(
          "parse_addon_source",
          [](const CommandArgs& args) { return reply(commands::parse_addon_source(args.text("source"))); }),
      dispatcher.register_async("check_addon_update",
                                [](CommandArgs args) {
                                  return reply(commands::check_addon_update(args.app_state(), addon_host(args),
                                                                            args.text("id")));
                                }),
      dispatcher.register_async("install_addon",
                                [](CommandArgs args) {
                                  return reply(
                                      commands::install_addon(args.app_state(), addon_host(args), args.text("source")));
                                }),
      dispatcher.register_async("uninstall_addon",
                                [](CommandArgs args) {
                                  return reply(
                                      commands::uninstall_addon(args.app_state(), addon_host(args), args.text("id")));
                                }),
  });
}

}  // namespace zarvo::lib
