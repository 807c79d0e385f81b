/*
 * Binds the page's commands for provider keys, post-processing runs and local tools to their
 * bodies in commands::. Three helpers register one group apiece and hand back the outcomes as
 * vectors, which register_all reduces to the first failure. At call time a handler reads its
 * arguments and managed states from CommandArgs, runs the body and lets reply() shape the answer.
 * The key handlers share the credential store, the run handlers the "llm" and "state" objects, and
 * the tool handlers take no input.
 */
#include "lib/dispatcher/llm_commands.hpp"

#include <array>

#include "commands/nachbearbeitung.hpp"
#include "commands/werkzeuge.hpp"
#include "lib/dispatcher/reply.hpp"
#include "secrets/keyring_queue.hpp"

namespace zarvo::lib {
namespace {

using llm::LlmClients;
using secrets::SecretKind;

// One provider's row: the command that stores its key, the command that asks whether one is there,
// and the keyring entry both refer to. The views point at string literals, so they stay valid for
// the whole run.
struct KeyCommands {
  std::string_view set;
  std::string_view has;
  SecretKind kind;
};
// A further row is enough to give a provider both commands, provided the array size grows with it
// and the dispatcher knows the two names.
constexpr std::array<KeyCommands, 3> kKeyCommands = {{
    {"set_gemini_key", "has_gemini_key", SecretKind::gemini_api_key},
    {"set_openrouter_key", "has_openrouter_key", SecretKind::openrouter_api_key},
    {"set_openai_key", "has_openai_key", SecretKind::openai_api_key},
}};

// Hands out shared ownership because the tasks started with it go on after the handler has
// returned.
std::shared_ptr<LlmClients> llm_clients(const CommandArgs& args) { return args.shared_state<LlmClients>("llm"); }

// Adds two outcomes per row, so three rows give six. A failed registration does not end the loop;
// it waits in the vector until register_all finds it.
std::vector<Result<void>> register_keys(Dispatcher& dispatcher,
                                        const std::shared_ptr<platform::CredentialStore>& store) {
  std::vector<Result<void>> registered;
  // A locked keyring waits for the user to unlock it: on the main thread
  // that would freeze every window, so the store is asked in its queue on
  // the pool.
  for (const auto& commands : kKeyCommands) {
    // The kind is copied out of the row and the store's shared pointer is copied too, so the
    // handler depends on neither the loop variable nor the caller's pointer.
    registered.push_back(dispatcher.register_async(
        commands.set, [store, kind = commands.kind](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
          // The job takes its own captures and the key text before the wait, so nothing after the
          // co_await reads the handler's captures.
          auto store_key = [store, kind, key = args.text("key")] {
            return commands::set_provider_key(*store, kind, key);
          };
          co_return reply(co_await secrets::ask_keyring(std::move(store_key)));
        }));
    registered.push_back(dispatcher.register_async(
        commands.has, [store, kind = commands.kind](CommandArgs) -> asio::awaitable<Result<CommandReply>> {
          auto ask = [store, kind] { return commands::has_provider_key(*store, kind); };
          co_return reply(co_await secrets::ask_keyring(std::move(ask)));
        }));
  }
  return registered;
}

// The async handlers here are plain functions that return the body's task. Their args end with the
// handler, so whatever the task needs is passed to it as an argument.
std::vector<Result<void>> register_runs(Dispatcher& dispatcher) {
  return {
      dispatcher.register_async("test_gemini",
                                [](CommandArgs args) {
                                  return reply(
                                      commands::test_gemini(args.app_state(), llm_clients(args), args.text("sample")));
                                }),
      dispatcher.register_async("nachbessern",
                                [](CommandArgs args) {
                                  return reply(commands::nachbessern(args.app_state(), llm_clients(args),
                                                                     args.text("auftrag"),
                                                                     args.optional_text("anweisung")));
                                }),
      dispatcher.register_sync("letztes_diktat_vergessen",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 commands::letztes_diktat_vergessen(*args.app_state());
                                 return CommandReply();
                               }),
      dispatcher.register_sync("get_nachbearbeitung_verlauf",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 // The temporary shared pointer lives until the full expression
                                 // ends, which covers the whole synchronous call.
                                 return CommandReply(commands::get_nachbearbeitung_verlauf(*llm_clients(args)));
                               }),
      dispatcher.register_async(
          "list_gemini_models",
          [](CommandArgs args) { return reply(commands::list_gemini_models(llm_clients(args))); }),
      dispatcher.register_async(
          "list_openrouter_models",
          [](CommandArgs args) { return reply(commands::list_openrouter_models(llm_clients(args))); }),
      dispatcher.register_async(
          "list_openai_models",
          [](CommandArgs args) { return reply(commands::list_openai_models(args.app_state(), llm_clients(args))); }),
  };
}

std::vector<Result<void>> register_tools(Dispatcher& dispatcher) {
  return {
      dispatcher.register_sync(
          "get_codex_status",
          [](const CommandArgs&) -> Result<CommandReply> { return CommandReply(commands::get_codex_status()); }),
      dispatcher.register_sync("list_codex_models",
                               [](const CommandArgs&) { return reply(commands::list_codex_models()); }),
      dispatcher.register_async("get_codex_limits", [](CommandArgs) { return reply(commands::get_codex_limits()); }),
      dispatcher.register_sync(
          "get_antigravity_status",
          [](const CommandArgs&) -> Result<CommandReply> { return CommandReply(commands::get_antigravity_status()); }),
      dispatcher.register_async("list_antigravity_models",
                                [](CommandArgs) { return reply(commands::list_antigravity_models()); }),
  };
}

}  // namespace

Result<void> register_llm_commands(Dispatcher& dispatcher, std::shared_ptr<platform::CredentialStore> store) {
  // The braces run the three groups from left to right before register_all looks at any outcome. A
  // failure among the keys therefore leaves the later groups registered, and the failure reported
  // is the first in this order.
  return register_all({register_keys(dispatcher, store), register_runs(dispatcher), register_tools(dispatcher)});
}

}  // namespace zarvo::lib
