#pragma once
// The commands about the two command-line tools: found or not, their model
// lists, the Codex quota.

#include <asio.hpp>

#include <string>

#include "base/result.hpp"

namespace zarvo::commands {

std::string get_codex_status();
Result<std::string> list_codex_models();
asio::awaitable<Result<std::string>> get_codex_limits();

std::string get_antigravity_status();
asio::awaitable<Result<std::string>> list_antigravity_models();

}  // namespace zarvo::commands
