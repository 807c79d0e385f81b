#include "llm/anbieter_anfragen.hpp"

#include <chrono>
#include <variant>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "llm/anfrage_grenzen.hpp"
#include "llm/antigravity_route.hpp"
#include "llm/codex_lauf.hpp"
#include "llm/nachfilter.hpp"
#include "llm/openai.hpp"
#include "llm/werkzeug.hpp"
#include "secrets/secret_store.hpp"

namespace zarvo::llm {
namespace {

using secrets::SecretKind;

// A run that passed its checks: the request it makes and its label.
struct Freigabe {
  HttpLauf lauf;
  std::string_view wer;
};

// A command-line tool that was found.
struct Werkzeug {
  std::filesystem::path pfad;
  std::string_view wer;
  std::chrono::milliseconds zeitlimit;
};

using Pruefung = std::variant<Freigabe, Werkzeug, std::string_view>;  // or the skip reason

std::chrono::milliseconds timeout_of(const core::GeminiSettings& settings) {
  return std::chrono::milliseconds(settings.timeout_ms);
}

HttpLauf lauf_for(const Anfrage& anfrage, std::shared_ptr<const http::Client> client, std::optional<std::string> key,
                  std::chrono::milliseconds zeitlimit) {
  return {std::move(client), std::move(key), anfrage.auftrag, anfrage.nutzertext, anfrage.einstellungen.gemini,
          zeitlimit};
}

// The stored key of a provider that needs one, or the reason to skip.
asio::awaitable<std::variant<std::string, std::string_view>> required_key(const LlmClients& clients, SecretKind kind,
                                                                          std::string_view unreadable) {
  auto reading = secrets::read_secret_on_pool(clients.umgebung().store, kind);
  auto key = co_await std::move(reading);
  if (!key) {
    log::warn(kLlmLogTarget, unreadable, {{"error", key.error()}});
    co_return std::string_view("Schlüssel nicht lesbar");
  }
  if (!*key) co_return std::string_view("kein Schlüssel");
  co_return std::move(**key);
}

asio::awaitable<Pruefung> check_gemini(const LlmClients& clients, const Anfrage& anfrage) {
  const auto& client = clients.clients().gemini;
  if (!client) co_return std::string_view("kein Client");
  auto reading = required_key(clients, SecretKind::gemini_api_key, "Gemini-Schlüssel nicht lesbar");
  auto key = co_await std::move(reading);
  if (auto* reason = std::get_if<std::string_view>(&key)) co_return *reason;
  const auto zeitlimit = timeout_of(anfrage.einstellungen.gemini);
  co_return Freigabe{lauf_for(anfrage, client, std::get<std::string>(std::move(key)), zeitlimit), "Gemini"};
}

asio::awaitable<Pruefung> check_openrouter(const LlmClients& clients, const Anfrage& anfrage) {
  const auto& client = clients.clients().openrouter;
  if (!client) co_return std::string_view("kein Client");
  const auto& model = anfrage.einstellungen.gemini.openrouter_model;
  if (!model || model->empty()) co_return std::string_view("kein Modell gewählt");
  auto reading = required_key(clients, SecretKind::openrouter_api_key, "OpenRouter-Schlüssel nicht lesbar");
  auto key = co_await std::move(reading);
  if (auto* reason = std::get_if<std::string_view>(&key)) co_return *reason;
  const auto zeitlimit = timeout_of(anfrage.einstellungen.gemini);
  co_return Freigabe{lauf_for(anfrage, client, std::get<std::string>(std::move(key)), zeitlimit), "OpenRouter"};
}

// The own service needs no key: without one, or when the store cannot be
// read, it is asked without.
asio::awaitable<Pruefung> check_eigener_dienst(const LlmClients& clients, const Anfrage& anfrage) {
  const auto& client = clients.clients().eigener_dienst;
  const auto& settings = anfrage.einstellungen.gemini;
  if (!client) co_return std::string_view("kein Client");
  const auto base = settings.openai_base_url.value_or("");
  if (text::is_blank(base)) co_return std::string_view("keine Adresse");
  if (text::is_blank(settings.openai_model.value_or(""))) co_return std::string_view("kein Modell gewählt");
  auto reading = secrets::read_secret_on_pool(clients.umgebung().store, SecretKind::openai_api_key);
  auto stored = co_await std::move(reading);
  std::optional<std::string> key;
  if (stored) {
    key = std::move(*stored);
  } else {
    log::warn(kLlmLogTarget, "Schlüssel des eigenen Dienstes nicht lesbar, Anfrage ohne", {{"error", stored.error()}});
  }
  const auto zeitlimit =
      ist_lokale_adresse(base) ? langes_zeitlimit(anfrage.auftrag, settings.timeout_ms) : timeout_of(settings);
  co_return Freigabe{lauf_for(anfrage, client, schluessel_fuer_adresse(base, std::move(key)), zeitlimit),
                     "eigener Dienst"};
}

Pruefung check_werkzeug(std::optional<std::filesystem::path> pfad, const Anfrage& anfrage, std::string_view wer) {
  if (!pfad) return wer == "Codex" ? "Codex nicht installiert" : "Antigravity nicht installiert";
  return Werkzeug{std::move(*pfad), wer, langes_zeitlimit(anfrage.auftrag, anfrage.einstellungen.gemini.timeout_ms)};
}

asio::awaitable<Pruefung> pruefen(const LlmClients& clients, const Anfrage& anfrage) {
  switch (anfrage.einstellungen.gemini.provider) {
    case core::Anbieter::gemini: co_return co_await check_gemini(clients, anfrage);
    case core::Anbieter::openrouter: co_return co_await check_openrouter(clients, anfrage);
    case core::Anbieter::openai_compatible: co_return co_await check_eigener_dienst(clients, anfrage);
    case core::Anbieter::antigravity: co_return check_werkzeug(antigravity_finden(), anfrage, "Antigravity");
    case core::Anbieter::codex: co_return check_werkzeug(codex_finden(), anfrage, "Codex");
  }
  co_return std::string_view("kein Client");
}

asio::awaitable<Result<std::string>> ask(const LlmClients& clients, core::Anbieter anbieter, const HttpLauf& lauf) {
  if (anbieter == core::Anbieter::gemini) {
    auto request = gemini_anfragen(lauf, clients.umgebung().gemini_basis);
    co_return co_await std::move(request);
  }
  if (anbieter == core::Anbieter::openrouter) {
    auto request = openrouter_anfragen(lauf, clients.umgebung().openrouter_basis);
    co_return co_await std::move(request);
  }
  auto request = eigener_dienst_anfragen(lauf);
  co_return co_await std::move(request);
}

FilterEingang filter_eingang(const Anfrage& anfrage, std::string_view wer) {
  const std::string_view eingabe = anfrage.auftrag == Auftrag::Bearbeiten ? anfrage.rohtext : anfrage.nutzertext;
  return {anfrage.auftrag, eingabe, anfrage.rohtext, wer};
}

Result<std::string> as_result(std::variant<std::string, AppError, Stumm> antwort) {
  if (auto* text = std::get_if<std::string>(&antwort)) return std::move(*text);
  if (auto* error = std::get_if<AppError>(&antwort)) return fail(std::move(*error));
  return fail(AppError(ErrorKind::gemini_unreachable));
}

asio::awaitable<Nachbearbeitung> werkzeug_anfragen(const LlmClients& clients, const Anfrage& anfrage,
                                                   const Werkzeug& werkzeug) {
  Zeitnahme zeitnahme{.start = std::chrono::steady_clock::now(), .zeitlimit = werkzeug.zeitlimit};
  const auto& settings = anfrage.einstellungen;
  if (settings.gemini.provider == core::Anbieter::codex) {
    auto run = codex_anfragen({werkzeug.pfad, anfrage.auftrag, anfrage.nutzertext, settings.gemini.custom_prompt,
                               settings.gemini.codex_model, werkzeug.zeitlimit});
    auto antwort = co_await std::move(run);
    co_return nachfilter(std::move(antwort), filter_eingang(anfrage, werkzeug.wer), settings, zeitnahme);
  }
  auto route = antigravity_route(clients.vorgeheizt(), settings, werkzeug.pfad, anfrage.auftrag, anfrage.nutzertext,
                                 werkzeug.zeitlimit);
  auto served = co_await std::move(route);
  zeitnahme.angenommen_nach = served.lauf.angenommen_nach;
  zeitnahme.weg = served.weg;
  auto result =
      nachfilter(as_result(std::move(served.lauf.antwort)), filter_eingang(anfrage, werkzeug.wer), settings, zeitnahme);
  co_await antigravity_vorheizen(std::nullopt, clients.vorgeheizt(), settings);
  co_return result;
}

}  // namespace

Nachbearbeitung uebersprungen(const Anfrage& anfrage, std::string_view grund) {
  return {Ausgang::uebersprungen, std::string(grund), anfrage.rohtext,
          eintrag_uebersprungen(anfrage.einstellungen, anfrage.auftrag, grund)};
}

asio::awaitable<Nachbearbeitung> anbieter_anfragen(const LlmClients& clients, Anfrage anfrage) {
  log::debug(kLlmLogTarget, "Nachbearbeitung beginnt", {{"auftrag", auftrag_name(anfrage.auftrag)}});
  auto checking = pruefen(clients, anfrage);
  auto checked = co_await std::move(checking);
  if (const auto* reason = std::get_if<std::string_view>(&checked)) co_return uebersprungen(anfrage, *reason);
  if (const auto* werkzeug = std::get_if<Werkzeug>(&checked)) {
    auto run = werkzeug_anfragen(clients, anfrage, *werkzeug);
    co_return co_await std::move(run);
  }
  const auto& freigabe = std::get<Freigabe>(checked);
  const Zeitnahme zeitnahme{.start = std::chrono::steady_clock::now(), .zeitlimit = freigabe.lauf.zeitlimit};
  auto request = ask(clients, anfrage.einstellungen.gemini.provider, freigabe.lauf);
  auto antwort = co_await std::move(request);
  co_return nachfilter(std::move(antwort), filter_eingang(anfrage, freigabe.wer), anfrage.einstellungen, zeitnahme);
}

}  // namespace zarvo::llm
