#pragma once
// The glue between a command body and the page's answer, shared by every
// registration: a body's outcome becomes the reply (a text is the answer's
// JSON as it stands, a success without a value answers null, a failure goes
// through as it is), and one failed registration fails the set.

#include <asio/awaitable.hpp>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "lib/dispatcher/dispatcher.hpp"

namespace zarvo::lib {

inline Result<CommandReply> reply(const Result<void>& outcome) {
  TRY(outcome);
  return CommandReply();
}

inline Result<CommandReply> reply(Result<std::string> outcome) {
  TRY(outcome);
  return CommandReply(std::move(*outcome));
}

// "true" or "false".
inline CommandReply reply(bool answer) { return CommandReply(answer ? "true" : "false"); }

inline Result<CommandReply> reply(const Result<bool>& outcome) {
  TRY(outcome);
  return reply(*outcome);
}

// The same for a body that runs as a task.
template <class Outcome>
asio::awaitable<Result<CommandReply>> reply(asio::awaitable<Outcome> task) {
  auto outcome = co_await std::move(task);
  co_return reply(std::move(outcome));
}

inline asio::awaitable<Result<CommandReply>> reply(asio::awaitable<std::string> task) {
  auto outcome = co_await std::move(task);
  co_return CommandReply(std::move(outcome));
}

// The first failed registration, or success when all went in.
inline Result<void> register_all(std::initializer_list<Result<void>> registrations) {
  for (const auto& registered : registrations) {
    TRY(registered);
  }
  return {};
}

inline Result<void> register_all(std::initializer_list<std::vector<Result<void>>> groups) {
  for (const auto& group : groups) {
    for (const auto& registered : group) {
      TRY(registered);
    }
  }
  return {};
}

}  // namespace zarvo::lib
