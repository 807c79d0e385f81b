/*
 * Prepares the selected provider for the request that follows a dictation. Antigravity takes a
 * path of its own that preheats a process; for the HTTP providers the stored key is read, a small
 * GET request is built from it and sent through that provider's client. When the provider, its
 * client, its key or its address gives nothing to warm, the coroutine ends silently. The outcome
 * of a request that was sent is logged at debug level and not handed to the caller.
 */
#include "llm/vorwaermen.hpp"

#include <chrono>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "llm/gemini.hpp"
#include "llm/http_austausch.hpp"
#include "llm/openai.hpp"
#include "llm/openrouter.hpp"
#include "secrets/secret_store.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;
using secrets::SecretKind;

// Bounds the whole attempt, set on the request just before it is sent.
constexpr auto kWarmUpTimeout = 5s;
// A pre-warmed process this old is renewed when a recording starts.
constexpr std::chrono::steady_clock::duration kMaxAlterBeiAufnahme = 120s;

// One provider's warm-up request and how its failures read.
struct Vorwaermung {
  std::shared_ptr<const http::Client> client;
  http::Request request;
  std::string_view anbieter;
  // Holds two ways to an error: one from a status code, one from a failed transfer.
  Fehlerwege fehler;
};

// The key the warm-up is asked with: none for a provider without one.
std::optional<SecretKind> key_kind(core::Anbieter anbieter) {
  switch (anbieter) {
    case core::Anbieter::gemini: return SecretKind::gemini_api_key;
    case core::Anbieter::openrouter: return SecretKind::openrouter_api_key;
    case core::Anbieter::openai_compatible: return SecretKind::openai_api_key;
    case core::Anbieter::antigravity:
    case core::Anbieter::codex: break;
  }
  return std::nullopt;
}

// The stored key of the chosen provider, read on the blocking pool; none
// when there is none or the store cannot be read.
asio::awaitable<std::optional<std::string>> stored_key(const Anbieterzugang& zugang, core::Anbieter anbieter) {
  // Providers without a key kind return before the store is touched.
  const auto kind = key_kind(anbieter);
  if (!kind) co_return std::nullopt;
  auto reading = secrets::read_secret_on_pool(zugang.umgebung.store, *kind);
  auto key = co_await std::move(reading);
  // A failed read is treated like a missing key; its error is dropped here.
  if (!key) co_return std::nullopt;
  co_return std::move(*key);
}

// Builds the request without sending it. None means there is nothing to warm, which the caller
// does not treat as an error.
std::optional<Vorwaermung> warm_up_for(const Anbieterzugang& zugang, const core::GeminiSettings& gemini,
                                       std::optional<std::string> key) {
  const auto& clients = zugang.clients;
  switch (gemini.provider) {
    case core::Anbieter::gemini: {
      if (!clients.gemini || !key) return std::nullopt;
      // Asks for the configured model itself, using the name as it is set, untrimmed.
      http::Request request(http::Method::get, zugang.umgebung.gemini_basis + "/models/" + gemini.model);
      request.with_header("x-goog-api-key", *key);
      return Vorwaermung{clients.gemini, std::move(request), "Gemini", {gemini_statusfehler, gemini_sendefehler}};
    }
    case core::Anbieter::openrouter: {
      if (!clients.openrouter || !key) return std::nullopt;
      http::Request request(http::Method::get, zugang.umgebung.openrouter_basis + "/key");
      mit_bearer(request, *key);
      return Vorwaermung{
          clients.openrouter, std::move(request), "OpenRouter", {openrouter_statusfehler, openrouter_sendefehler}};
    }
    case core::Anbieter::openai_compatible: {
      const auto base = gemini.openai_base_url.value_or("");
      // An address is required here but a key is not, unlike the two providers above.
      if (!clients.eigener_dienst || text::is_blank(base)) return std::nullopt;
      http::Request request(http::Method::get, url_verbinden(base, "/models"));
      // The address decides whether the key goes along; without one the request is sent with no
      // bearer header.
      const auto sent_key = schluessel_fuer_adresse(base, std::move(key));
      if (sent_key) mit_bearer(request, *sent_key);
      return Vorwaermung{clients.eigener_dienst,
                         std::move(request),
                         "OpenAiCompatible",
                         {eigener_dienst_statusfehler, eigener_dienst_sendefehler}};
    }
    // The command-line tools have no connection to warm; Antigravity's
    // process is kept apart.
    case core::Anbieter::antigravity:
    case core::Anbieter::codex: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The settings are taken by value and live in the coroutine, but zugang is a reference: the caller
// must keep it alive until the coroutine has finished.
asio::awaitable<void> nachbearbeiter_vorwaermen(const Anbieterzugang& zugang, core::Settings einstellungen) {
  if (einstellungen.mode != core::ProcessingMode::ai_enhanced || !einstellungen.gemini.enabled) co_return;
  // Handled before the key is read, because this provider has none. Codex has none either and ends
  // below, when warm_up_for returns none.
  if (einstellungen.gemini.provider == core::Anbieter::antigravity) {
    co_await antigravity_vorheizen(kMaxAlterBeiAufnahme, *zugang.vorgeheizt, einstellungen);
    co_return;
  }
  auto reading = stored_key(zugang, einstellungen.gemini.provider);
  auto key = co_await std::move(reading);
  auto warm_up = warm_up_for(zugang, einstellungen.gemini, std::move(key));
  if (!warm_up) co_return;
  warm_up->request.timeout = std::chrono::milliseconds(kWarmUpTimeout);
  // Only the request is moved out; the provider name and the error functions in warm_up are still
  // needed for the log lines below.
  auto austausch = austauschen(warm_up->client, std::move(warm_up->request));
  const auto response = co_await std::move(austausch);
  if (response && response->is_success()) {
    log::debug(kLlmLogTarget, "Verbindung zum Nachbearbeiter vorgewärmt", {{"anbieter", warm_up->anbieter}});
    co_return;
  }
  // An answer such as 401 is worded from its status, while a connection that never came about has
  // no status and is worded from the transfer's error.
  const AppError failed =
      response ? warm_up->fehler.status(response->status) : warm_up->fehler.transport(response.error());
  log::debug(kLlmLogTarget, "Vorwärmen fehlgeschlagen", {{"anbieter", warm_up->anbieter}, {"error", failed}});
}

}  // namespace zarvo::llm
