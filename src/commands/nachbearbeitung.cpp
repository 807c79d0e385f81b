/*
 * Manages the keys of the language-model services, runs post-processing on demand and fetches the
 * model lists. Keys are trimmed and checked before they reach the store, and the coroutines read
 * them back through the pool. A rework takes the kept last dictation, sends it through LlmClients
 * with the wanted task and records the run in the history. The list commands share one path: find
 * the client, read the key, fetch, then turn the entries into JSON.
 */
#include "commands/nachbearbeitung.hpp"

#include <array>

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "llm/openai.hpp"
#include "secrets/secret_store.hpp"

namespace zarvo::commands {
namespace {

using secrets::SecretKind;

// The prefixes Google's API keys and OpenRouter's keys begin with.
constexpr std::string_view kGooglePrefix = "AIza";
constexpr std::string_view kOpenRouterPrefix = "sk-or-";

// Kinds without a known prefix pass unchecked, such as the key for the user's own service. For
// OpenRouter the whole prefix counts: "sk-abc" is refused although it begins with "sk-".
Result<void> check_prefix(SecretKind kind, std::string_view key) {
  std::string_view issuer;
  std::string_view prefix;
  if (kind == SecretKind::gemini_api_key) {
    issuer = "Google-API-Schlüssel";
    prefix = kGooglePrefix;
  } else if (kind == SecretKind::openrouter_api_key) {
    issuer = "OpenRouter-Schlüssel";
    prefix = kOpenRouterPrefix;
  } else {
    return {};
  }
  if (key.starts_with(prefix)) return {};
  return fail(AppError::config_invalid("Das sieht nicht nach einem " + std::string(issuer) +
                                       " aus \u2014 er beginnt mit \u201E" + std::string(prefix) + "\u201C."));
}

// Every run of white space inside becomes one blank.
bool holds_white_space(std::string_view key) { return text::squeeze_white_space(key).find(' ') != std::string::npos; }

// Compares with the names that llm::auftrag_name gives, so the spelling is kept in one place. A
// new task has to be added to this list as well, or nachbessern refuses it as unknown.
std::optional<llm::Auftrag> auftrag_from_name(std::string_view name) {
  for (const auto auftrag : {llm::Auftrag::Korrektur, llm::Auftrag::Befehl, llm::Auftrag::Prompt}) {
    if (llm::auftrag_name(auftrag) == name) return auftrag;
  }
  return std::nullopt;
}

// Writes the key in either case, so a reader finds null instead of a missing member.
void optional_string(json::Writer& out, std::string_view key, const std::optional<std::string>& value) {
  out.key(key);
  if (value) {
    out.string(*value);
  } else {
    out.null();
  }
}

// A stored key, or none when there is none or the store cannot be read.
std::optional<std::string> optional_key(platform::CredentialStore& store, SecretKind kind) {
  auto key = secrets::read_secret(store, kind);
  return key ? std::move(*key) : std::nullopt;
}

// The same for a task, read in the keyring queue on the blocking pool.
asio::awaitable<std::optional<std::string>> optional_key_on_pool(const llm::LlmClients& llm, SecretKind kind) {
  // `llm` is held by reference across the wait. That works because each caller owns a shared_ptr
  // in its own frame and awaits this coroutine before it ends.
  auto reading = secrets::read_secret_on_pool(llm.umgebung().store, kind);
  auto key = co_await std::move(reading);
  co_return key ? std::move(*key) : std::nullopt;
}

Result<std::string> as_json(Result<std::vector<llm::ModellEintrag>> models) {
  // The error of the fetch is passed on unchanged.
  if (!models) return fail(models.error());
  return llm::modelle_json(*models);
}

}  // namespace

Result<void> set_provider_key(platform::CredentialStore& store, SecretKind kind, std::string_view key) {
  const auto trimmed = text::trim(key);
  // Comes before the prefix test, which would refuse the empty text and so make it impossible to
  // remove a key.
  if (trimmed.empty()) return secrets::delete_secret(store, kind);
  if (auto prefix = check_prefix(kind, trimmed); !prefix) return prefix;
  // The ends are already trimmed, so a blank found here lies inside the key: "AIza12 34" passes
  // the prefix test and is refused here.
  if (holds_white_space(trimmed)) {
    return fail(AppError::config_invalid("Der Schlüssel enthält Leerzeichen. Vermutlich wurde zu viel mitkopiert."));
  }
  return secrets::store_secret(store, kind, trimmed);
}

bool has_provider_key(platform::CredentialStore& store, SecretKind kind) {
  // False also covers a store that cannot be read, since optional_key folds that failure into no
  // key.
  return optional_key(store, kind).has_value();
}

asio::awaitable<std::string> test_gemini(std::shared_ptr<core::AppState> state, std::shared_ptr<llm::LlmClients> llm,
                                         std::string sample) {
  // Runs the sample as a correction with the current settings. There is no error path of its own:
  // a failed run shows in "outcome" and "reason" of the reply.
  auto run = llm->nachbearbeiten_diktat(std::move(sample), state->settings.copy(), llm::Auftrag::Korrektur);
  const auto result = co_await std::move(run);
  const bool improved = result.ausgang == llm::Ausgang::uebernommen;
  json::Writer out;
  out.begin_object();
  out.key("text");
  out.string(result.text);
  out.key("outcome");
  out.string(llm::ausgang_name(result.ausgang));
  // The reason is held back for an accepted answer, so the page gets null beside "improved" true.
  optional_string(out, "reason", improved ? std::nullopt : result.grund);
  out.key("improved");
  out.boolean(improved);
  out.end_object();
  co_return out.take();
}

asio::awaitable<Result<std::string>> nachbessern(std::shared_ptr<core::AppState> state,
                                                 std::shared_ptr<llm::LlmClients> llm, std::string auftrag,
                                                 std::optional<std::string> anweisung) {
  const auto mode = auftrag_from_name(auftrag);
  if (!mode) co_return fail(AppError::config_invalid("Unbekannter Auftrag \u201E" + auftrag + "\u201C."));
  // A copy, so a dictation that is replaced or forgotten during the wait changes neither the text
  // of this run nor the program named in its reply.
  auto last = state->letztes_diktat.copy();
  if (!last) {
    co_return fail(
        AppError::internal("Es liegt kein Diktat zum Nachbessern vor \u2014 der Rohtext bleibt nur bis zum "
                           "nächsten Diktat und bis zum Beenden."));
  }
  // A missing instruction is passed as an empty text.
  auto run = llm->nachbearbeiten_auftrag(*mode, last->rohtext, anweisung.value_or(""), state->settings.copy());
  auto result = co_await std::move(run);
  const bool accepted = result.ausgang == llm::Ausgang::uebernommen;
  // The log gets the task, the outcome and the reason; neither the dictation nor the answer is
  // handed to it.
  log::info(kGeminiCommandsLogTarget, "Nachbesserung",
            {{"auftrag", llm::auftrag_name(*mode)},
             {"ergebnis", llm::ausgang_name(result.ausgang)},
             {"grund", accepted ? std::string("-") : result.grund.value_or("-")}});
  // Copied out before the entry is moved into the history on the next line; afterwards its content
  // could no longer be relied on.
  const auto grund = result.eintrag.grund;
  // Recorded whatever the outcome, so refused and failed runs show in the history too.
  llm->verlauf_anhaengen(std::move(result.eintrag));
  json::Writer out;
  out.begin_object();
  out.key("text");
  out.string(result.text);  // the answer, else the raw text as the run kept it
  out.key("ergebnis");
  out.string(llm::ausgang_name(result.ausgang));
  optional_string(out, "grund", grund);
  // An empty program name is reported as null.
  optional_string(out, "ziel", last->zielprogramm.empty() ? std::nullopt : std::optional(last->zielprogramm));
  out.end_object();
  co_return out.take();
}

// After this nachbessern fails for lack of a dictation until a new one is kept.
void letztes_diktat_vergessen(core::AppState& state) { state.letztes_diktat.replace(std::nullopt); }

std::string get_nachbearbeitung_verlauf(const llm::LlmClients& llm) { return llm.verlauf().als_json(); }

asio::awaitable<Result<std::string>> list_gemini_models(std::shared_ptr<llm::LlmClients> llm) {
  auto client = llm->clients().gemini;
  if (!client) co_return fail(AppError(ErrorKind::gemini_unreachable));
  auto reading = secrets::read_secret_on_pool(llm->umgebung().store, SecretKind::gemini_api_key);
  auto key = co_await std::move(reading);
  // A store that cannot be read passes on its own error. A readable store without a key ends as
  // gemini_auth, before any request is made.
  if (!key) co_return fail(key.error());
  if (!*key) co_return fail(AppError(ErrorKind::gemini_auth));
  auto fetch = llm::gemini_modelle_holen(std::move(client), std::move(**key), llm->umgebung().gemini_basis);
  co_return as_json(co_await std::move(fetch));
}

asio::awaitable<Result<std::string>> list_openrouter_models(std::shared_ptr<llm::LlmClients> llm) {
  auto client = llm->clients().openrouter;
  // The same error kind serves each of the three services, despite its name.
  if (!client) co_return fail(AppError(ErrorKind::gemini_unreachable));
  // The key is optional here: with none stored, or a store that cannot be read, the list is still
  // requested, unlike the Gemini list.
  auto reading = optional_key_on_pool(*llm, SecretKind::openrouter_api_key);
  auto key = co_await std::move(reading);
  auto fetch = llm::openrouter_modelle_holen(std::move(client), std::move(key), llm->umgebung().openrouter_basis);
  co_return as_json(co_await std::move(fetch));
}

asio::awaitable<Result<std::string>> list_openai_models(std::shared_ptr<core::AppState> state,
                                                        std::shared_ptr<llm::LlmClients> llm) {
  const auto settings = state->settings.copy();
  auto client = llm->clients().eigener_dienst;
  if (!client) co_return fail(AppError(ErrorKind::gemini_unreachable));
  const auto base = settings.gemini.openai_base_url.value_or("");
  // Tested before the key is read, so an address that is missing or just white space does not make
  // the user unlock the keyring for nothing.
  if (text::is_blank(base)) co_return fail(AppError(ErrorKind::gemini, "Es ist noch keine Adresse eingetragen."));
  auto reading = optional_key_on_pool(*llm, SecretKind::openai_api_key);
  auto stored = co_await std::move(reading);
  // The stored key is not used directly: it goes through this call together with the address, and
  // the request carries what comes back.
  auto key = llm::schluessel_fuer_adresse(base, std::move(stored));
  auto fetch = llm::eigener_dienst_modelle_holen(std::move(client), std::move(key), base);
  co_return as_json(co_await std::move(fetch));
}

}  // namespace zarvo::commands
