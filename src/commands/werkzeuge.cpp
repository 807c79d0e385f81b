/*
 * Asks the llm layer about Codex and Antigravity and turns the answers into JSON replies. The
 * status lookups and the Codex model list run on the calling thread, while the Codex limits and
 * the Antigravity models are awaited. A failed query is handed on as its error; a status reply has
 * no error path.
 */
#include "commands/werkzeuge.hpp"

#include "base/result.hpp"
#include "llm/antigravity_modelle.hpp"
#include "llm/codex.hpp"
#include "llm/codex_limits.hpp"
#include "llm/werkzeug.hpp"
#include "llm/werkzeug_status.hpp"

namespace zarvo::commands {

std::string get_codex_status() { return llm::werkzeug_status_json(llm::codex_finden()); }

Result<std::string> list_codex_models() {
  auto models = llm::codex_modelle_auflisten();
  TRY(models);
  return llm::werkzeug_modelle_json(*models);
}

asio::awaitable<Result<std::string>> get_codex_limits() {
  auto limits = co_await llm::codex_limits_abfragen();
  // CO_TRY instead of TRY, because a coroutine can leave only by co_return.
  CO_TRY(limits);
  co_return llm::codex_limits_json(*limits);
}

std::string get_antigravity_status() { return llm::werkzeug_status_json(llm::antigravity_finden()); }

asio::awaitable<Result<std::string>> list_antigravity_models() {
  auto models = co_await llm::antigravity_modelle_abfragen();
  CO_TRY(models);
  co_return llm::werkzeug_modelle_json(*models);
}

}  // namespace zarvo::commands
