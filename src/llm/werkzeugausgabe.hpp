#pragma once
// Reading a command-line tool's answer in a post-processing run.

#include <asio.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "base/child_pipes.hpp"
#include "base/result.hpp"

namespace zarvo::llm {

// Far above any answer a tool gives; output beyond it is no answer, and
// collecting it would let the tool fill our memory.
inline constexpr std::size_t kLaengsteWerkzeugausgabe = 16U * 1024U * 1024U;

// The next line of the tool's output. A run the user skips has its read
// cancelled: the run then unwinds as an HTTP run does when its transfer is
// given up, instead of taking the output so far for the whole answer.
inline asio::awaitable<Result<std::optional<std::string>>> werkzeugzeile(ChildLineReader& output) {
  auto line = co_await output.next_line();
  if (!line && line.error().kind() == ErrorKind::cancelled) throw std::system_error(asio::error::operation_aborted);
  co_return line;
}

}  // namespace zarvo::llm
