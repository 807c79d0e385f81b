#pragma once
// The post-processing commands of the pages: the providers' keys, the test
// run on a sample, the rework of the last dictation, the history and the
// model lists.

#include <asio.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/app_state.hpp"
#include "llm/llm_clients.hpp"
#include "platform/credential_store.hpp"
#include "secrets/secret_kind.hpp"

namespace zarvo::commands {

// Trimmed; blank deletes the key. Gemini and OpenRouter keys must carry
// their issuer's prefix, and no key may hold white space.
Result<void> set_provider_key(platform::CredentialStore& store, secrets::SecretKind kind, std::string_view key);
// A read failure counts as no key.
bool has_provider_key(platform::CredentialStore& store, secrets::SecretKind kind);

// {"text", "outcome", "reason", "improved"}; nothing goes into the history.
asio::awaitable<std::string> test_gemini(std::shared_ptr<core::AppState> state, std::shared_ptr<llm::LlmClients> llm,
                                         std::string sample);
// {"text", "ergebnis", "grund", "ziel"}; the run goes into the history and
// the last dictation stays for another try.
asio::awaitable<Result<std::string>> nachbessern(std::shared_ptr<core::AppState> state,
                                                 std::shared_ptr<llm::LlmClients> llm, std::string auftrag,
                                                 std::optional<std::string> anweisung);
void letztes_diktat_vergessen(core::AppState& state);
std::string get_nachbearbeitung_verlauf(const llm::LlmClients& llm);

asio::awaitable<Result<std::string>> list_gemini_models(std::shared_ptr<llm::LlmClients> llm);
asio::awaitable<Result<std::string>> list_openrouter_models(std::shared_ptr<llm::LlmClients> llm);
asio::awaitable<Result<std::string>> list_openai_models(std::shared_ptr<core::AppState> state,
                                                        std::shared_ptr<llm::LlmClients> llm);

}  // namespace zarvo::commands
