/*
 * Leads a page's call from its name to its answer. invoke() finds the table entry, copies the
 * registered handler out under a shared lock, and either runs it in place or moves it into a task;
 * both ways take the parameters first, turn an exception from the handler into an error value and
 * end in answer(). Registration checks name and mode against the table before it changes the
 * handler maps under the exclusive lock.
 */
#include "lib/dispatcher/dispatcher.hpp"

#include <exception>
#include <mutex>

#include "base/json_writer.hpp"
#include "base/thread_role.hpp"
#include "platform/command_channel.hpp"

namespace zarvo::lib {
namespace {

// Keys ordered alphabetically, as the pages have always received them.
// A handler that throws is a bug; the page still gets an answer and the
// exception stays inside the dispatcher.
AppError thrown_error() {
  try {
    // Rethrows the exception being handled to learn its type, so this function must be called from
    // within a catch block; without a current exception this statement ends in std::terminate().
    throw;
  } catch (const std::exception& thrown) {
    return AppError::internal(thrown.what());
  } catch (...) {
    return AppError::internal("unbekannte Ausnahme");
  }
}

void answer(const ReplyFunction& reply, Result<CommandReply> result) {
  if (!result) {
    reply(false, handler_failure_json(result.error()));
    return;
  }
  reply(true, result->value_or("null"));
}

// The handler's result type selects the overload and with it the shape of a failure: an object
// with four keys for Result, a single JSON string for PlainResult.
void answer(const ReplyFunction& reply, PlainResult result) {
  if (!result) {
    reply(false, platform::json_string(result.error()));
    return;
  }
  reply(true, result->value_or("null"));
}

template <class Value>
Value failure_of_thrown() {
  if constexpr (std::is_same_v<Value, PlainResult>) {
    return std::unexpected(thrown_error().message());
  } else {
    return fail(thrown_error());
  }
}

}  // namespace

// The keys in byte order, as a generic value writes them: what a handler's
// failure has always looked like to the pages.
std::string handler_failure_json(const AppError& error) {
  const auto ipc = to_ipc_error(error);
  json::Writer out;
  out.begin_object();
  out.member("hint", ipc.hint);
  out.member("kind", ipc.kind);
  out.member("message", ipc.message);
  out.member("recoverable", ipc.recoverable);
  out.end_object();
  return out.take();
}

// For example, register_sync() for "check_update" fails with "anderer Ablauf: check_update",
// because that entry is asynchronous.
Result<void> Dispatcher::check_mode(std::string_view command, CommandMode wanted) const {
  const CommandSpec* spec = find_command(command);
  if (spec == nullptr) return fail(AppError::internal("kein Befehl: " + std::string(command)));
  if (spec->mode != wanted) return fail(AppError::internal("anderer Ablauf: " + std::string(command)));
  return {};
}

Result<void> Dispatcher::register_sync(std::string_view command, SyncHandler handler) {
  if (auto checked = check_mode(command, CommandMode::sync); !checked) return checked;
  std::unique_lock lock(handlers_mutex_);
  // The key is the table's own name, not the parameter: the map stores a view, and the caller's
  // characters may be gone after this call. The entry exists, since check_mode() has just found
  // it.
  sync_handlers_[find_command(command)->name] = std::move(handler);
  return {};
}

Result<void> Dispatcher::register_async(std::string_view command, AsyncHandler handler) {
  if (auto checked = check_mode(command, CommandMode::async); !checked) return checked;
  std::unique_lock lock(handlers_mutex_);
  async_handlers_[find_command(command)->name] = std::move(handler);
  return {};
}

Result<void> Dispatcher::register_async(std::string_view command, PlainAsyncHandler handler) {
  if (auto checked = check_mode(command, CommandMode::async); !checked) return checked;
  std::unique_lock lock(handlers_mutex_);
  async_handlers_[find_command(command)->name] = std::move(handler);
  return {};
}

// Returns a copy so that the lock is released before the handler runs; a slow handler does not
// hold up registration, and replacing it leaves the running copy intact.
std::optional<SyncHandler> Dispatcher::sync_handler(std::string_view command) const {
  std::shared_lock lock(handlers_mutex_);
  const auto found = sync_handlers_.find(command);
  if (found == sync_handlers_.end()) return std::nullopt;
  return found->second;
}

std::optional<Dispatcher::AnyAsyncHandler> Dispatcher::async_handler(std::string_view command) const {
  std::shared_lock lock(handlers_mutex_);
  const auto found = async_handlers_.find(command);
  if (found == async_handlers_.end()) return std::nullopt;
  return found->second;
}

bool Dispatcher::invoke(DispatchCall call) {
  const CommandSpec* spec = find_command(call.command);
  if (spec == nullptr) return false;
  if (spec->mode == CommandMode::sync) {
    if (auto handler = sync_handler(spec->name)) {
      run_sync(*spec, *handler, std::move(call));
      return true;
    }
  } else if (auto handler = async_handler(spec->name)) {
    std::visit([&](auto& chosen) { spawn_async(*spec, std::move(chosen), std::move(call)); }, *handler);
    return true;
  }
  // The call is still whole here, because it is moved only in the branches that return.
  call.reply(false, platform::json_string(not_found_text(call.command)));
  return true;
}

void Dispatcher::run_sync(const CommandSpec& spec, const SyncHandler& handler, DispatchCall call) const {
  auto args = take_params(spec, call.args_json, states_);
  if (!args) {
    call.reply(false, platform::json_string(args.error()));
    return;
  }
  // The page's synchronous commands run on the main thread; marked here
  // too, so that a test calling the dispatcher meets the same rule.
  const ThreadRoleScope role(ThreadRole::main);
  Result<CommandReply> result;
  try {
    result = handler(*args);
  } catch (...) {
    result = fail(thrown_error());
  }
  answer(call.reply, std::move(result));
}

template <class Handler>
void Dispatcher::spawn_async(const CommandSpec& spec, Handler handler, DispatchCall call) {
  // The task outlives invoke(), so it owns handler and call. The spec can be a reference because
  // table entries last for the whole program; the managed states are referenced too and must
  // outlive the tasks. The coroutine reads these captures after suspensions, so the closure has to
  // live until it ends.
  runtime_.spawn(
      [&spec, &states = states_, handler = std::move(handler), call = std::move(call)]() -> asio::awaitable<void> {
        auto args = take_params(spec, call.args_json, states);
        if (!args) {
          call.reply(false, platform::json_string(args.error()));
          co_return;
        }
        using Value = typename std::invoke_result_t<Handler&, CommandArgs>::value_type;
        Value result;
        try {
          result = co_await handler(std::move(*args));
        } catch (...) {
          result = failure_of_thrown<Value>();
        }
        answer(call.reply, std::move(result));
      });
}

}  // namespace zarvo::lib
