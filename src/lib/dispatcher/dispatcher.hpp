#pragma once
// The one entry of every page command: finds the command, takes its
// parameters, runs its handler at once (synchronous commands, on the
// delivering thread) or as a task on the runtime (asynchronous commands),
// and answers the call exactly once.

#include <asio/awaitable.hpp>

#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "base/runtime/runtime.hpp"
#include "lib/dispatcher/command_args.hpp"
#include "lib/dispatcher/managed_states.hpp"

namespace zarvo::lib {

// A handler's success: the reply's JSON text, or none when the handler
// returns nothing (the page then receives null).
using CommandReply = std::optional<std::string>;

using SyncHandler = std::function<Result<CommandReply>(const CommandArgs& args)>;
using AsyncHandler = std::function<asio::awaitable<Result<CommandReply>>(CommandArgs args)>;
// For the commands whose rejection is a bare text instead of an IpcError.
using PlainResult = std::expected<CommandReply, std::string>;
using PlainAsyncHandler = std::function<asio::awaitable<PlainResult>(CommandArgs args)>;

// Delivers the answer to the calling page: ok with the success value, or not
// ok with the failure value, both JSON texts. May be called from any thread.
using ReplyFunction = std::function<void(bool ok, std::string json)>;

struct DispatchCall {
  std::string command;
  std::string args_json;  // the arguments as sent; anything but an object has no keys
  ReplyFunction reply;
};

class Dispatcher {
 public:
  Dispatcher(runtime::Runtime& runtime, const ManagedStates& states) : runtime_(runtime), states_(states) {}

  // Fails (internal) for a name that is not a command or is of the other
  // mode. A later registration replaces an earlier one.
  Result<void> register_sync(std::string_view command, SyncHandler handler);
  Result<void> register_async(std::string_view command, AsyncHandler handler);
  Result<void> register_async(std::string_view command, PlainAsyncHandler handler);

  // False only for a name that is not a command: the call is then left
  // unanswered for the framework. A command whose subsystem has not
  // registered its handler yet is answered with the not-found text.
  bool invoke(DispatchCall call);

 private:
  Result<void> check_mode(std::string_view command, CommandMode wanted) const;
  std::optional<SyncHandler> sync_handler(std::string_view command) const;
  using AnyAsyncHandler = std::variant<AsyncHandler, PlainAsyncHandler>;
  std::optional<AnyAsyncHandler> async_handler(std::string_view command) const;
  void run_sync(const CommandSpec& spec, const SyncHandler& handler, DispatchCall call) const;
  template <class Handler>
  void spawn_async(const CommandSpec& spec, Handler handler, DispatchCall call);

  runtime::Runtime& runtime_;
  const ManagedStates& states_;
  mutable std::shared_mutex handlers_mutex_;
  std::map<std::string_view, SyncHandler> sync_handlers_;
  std::map<std::string_view, AnyAsyncHandler> async_handlers_;
};

// The JSON forms of the answers.
std::string handler_failure_json(const AppError& error);

}  // namespace zarvo::lib
