/*
 * Takes one post-processing run through two stages: pruefen turns the chosen provider into a
 * variant, and anbieter_anfragen branches on what it holds. A Freigabe goes out over HTTP, a
 * Werkzeug starts a local tool, and a bare string is the reason that ends the run with the raw
 * text. Both request paths end in nachfilter with a Zeitnahme started after the checks, so the
 * time spent reading a key is not counted.
 */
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
#include "llm/verlauf.hpp"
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

// The time limit of Gemini, OpenRouter and a remote own service.
std::chrono::milliseconds kurzes_zeitlimit(const core::GeminiSettings& gemini) {
  return std::chrono::milliseconds(gemini.timeout_ms);
}

HttpLauf http_lauf(const Anfrage& anfrage, std::shared_ptr<const http::Client> client, std::optional<std::string> key,
                   std::chrono::milliseconds zeitlimit) {
  return {std::move(client), std::move(key), anfrage.auftrag, anfrage.nutzertext, anfrage.einstellungen.gemini,
          zeitlimit};
}

// A provider that needs its stored key: the run's request with it, or the
// reason to skip.
asio::awaitable<Pruefung> mit_key_freigeben(const Anbieterzugang& zugang, const Anfrage& anfrage,
                                            std::shared_ptr<const http::Client> client, SecretKind kind,
                                            std::string_view unreadable, std::string_view wer) {
  auto reading = secrets::read_secret_on_pool(zugang.umgebung.store, kind);
  auto key = co_await std::move(reading);
  // Two layers are tested: the outer one fails when the store cannot be read, which is logged, and
  // the inner one is empty when no key is stored, which is an ordinary skip. Only past both is it
  // valid to move the key out with a double dereference.
  if (!key) {
    log::warn(kLlmLogTarget, unreadable, {{"error", key.error()}});
    co_return std::string_view("Schlüssel nicht lesbar");
  }
  if (!*key) co_return std::string_view("kein Schlüssel");
  const auto zeitlimit = kurzes_zeitlimit(anfrage.einstellungen.gemini);
  co_return Freigabe{http_lauf(anfrage, std::move(client), std::move(**key), zeitlimit), wer};
}

asio::awaitable<Pruefung> gemini_pruefen(const Anbieterzugang& zugang, const Anfrage& anfrage) {
  const auto& client = zugang.clients.gemini;
  if (!client) co_return std::string_view("kein Client");
  co_return co_await mit_key_freigeben(zugang, anfrage, client, SecretKind::gemini_api_key,
                                       "Gemini-Schlüssel nicht lesbar", "Gemini");
}

asio::awaitable<Pruefung> openrouter_pruefen(const Anbieterzugang& zugang, const Anfrage& anfrage) {
  const auto& client = zugang.clients.openrouter;
  if (!client) co_return std::string_view("kein Client");
  const auto& model = anfrage.einstellungen.gemini.openrouter_model;
  // Checked before the key, so a run without a model does not touch the credential store.
  if (!model || model->empty()) co_return std::string_view("kein Modell gewählt");
  co_return co_await mit_key_freigeben(zugang, anfrage, client, SecretKind::openrouter_api_key,
                                       "OpenRouter-Schlüssel nicht lesbar", "OpenRouter");
}

// The own service needs no key: without one, or when the store cannot be
// read, it is asked without.
asio::awaitable<Pruefung> eigener_dienst_pruefen(const Anbieterzugang& zugang, const Anfrage& anfrage) {
  const auto& client = zugang.clients.eigener_dienst;
  const auto& gemini = anfrage.einstellungen.gemini;
  if (!client) co_return std::string_view("kein Client");
  // An unset address counts as an empty one, and is_blank also turns away one made of spaces.
  const auto base = gemini.openai_base_url.value_or("");
  if (text::is_blank(base)) co_return std::string_view("keine Adresse");
  if (text::is_blank(gemini.openai_model.value_or(""))) co_return std::string_view("kein Modell gewählt");
  auto reading = secrets::read_secret_on_pool(zugang.umgebung.store, SecretKind::openai_api_key);
  auto stored = co_await std::move(reading);
  // Stays empty both when no key is stored and when reading fails; only the failure is logged.
  std::optional<std::string> key;
  if (stored) {
    key = std::move(*stored);
  } else {
    log::warn(kLlmLogTarget, "Schlüssel des eigenen Dienstes nicht lesbar, Anfrage ohne", {{"error", stored.error()}});
  }
  // A local service gets the long limit, which depends on the job. A remote one gets the
  // configured value as it stands: a timeout_ms of 8000 gives it 8 seconds.
  const auto zeitlimit =
      ist_lokale_adresse(base) ? langes_zeitlimit(anfrage.auftrag, gemini.timeout_ms) : kurzes_zeitlimit(gemini);
  // The stored key passes through schluessel_fuer_adresse with the address, so the request carries
  // that function's result.
  co_return Freigabe{http_lauf(anfrage, client, schluessel_fuer_adresse(base, std::move(key)), zeitlimit),
                     "eigener Dienst"};
}

Pruefung werkzeug_pruefen(std::optional<std::filesystem::path> pfad, const Anfrage& anfrage, std::string_view wer) {
  // The label also picks the reason, so pruefen must pass exactly "Codex" for that tool; a
  // different label reports Antigravity as not installed.
  if (!pfad) return wer == "Codex" ? "Codex nicht installiert" : "Antigravity nicht installiert";
  return Werkzeug{std::move(*pfad), wer, langes_zeitlimit(anfrage.auftrag, anfrage.einstellungen.gemini.timeout_ms)};
}

asio::awaitable<Pruefung> pruefen(const Anbieterzugang& zugang, const Anfrage& anfrage) {
  switch (anfrage.einstellungen.gemini.provider) {
    case core::Anbieter::gemini: co_return co_await gemini_pruefen(zugang, anfrage);
    case core::Anbieter::openrouter: co_return co_await openrouter_pruefen(zugang, anfrage);
    case core::Anbieter::openai_compatible: co_return co_await eigener_dienst_pruefen(zugang, anfrage);
    case core::Anbieter::antigravity: co_return werkzeug_pruefen(antigravity_finden(), anfrage, "Antigravity");
    case core::Anbieter::codex: co_return werkzeug_pruefen(codex_finden(), anfrage, "Codex");
  }
  // Reached only with a provider value outside the cases above; the run is then skipped like one
  // without a client.
  co_return std::string_view("kein Client");
}

asio::awaitable<Result<std::string>> http_anfragen(const Anbieterzugang& zugang, core::Anbieter anbieter,
                                                   const HttpLauf& lauf) {
  if (anbieter == core::Anbieter::gemini) {
    auto request = gemini_anfragen(lauf, zugang.umgebung.gemini_basis);
    co_return co_await std::move(request);
  }
  if (anbieter == core::Anbieter::openrouter) {
    auto request = openrouter_anfragen(lauf, zugang.umgebung.openrouter_basis);
    co_return co_await std::move(request);
  }
  // What is left here is the own service, because pruefen answers the two tools with a Werkzeug.
  // Its address comes with the settings in the run, not from the bundle's bases.
  auto request = eigener_dienst_anfragen(lauf);
  co_return co_await std::move(request);
}

FilterEingang filter_eingang(const Anfrage& anfrage, std::string_view wer) {
  // For an edit job the filter is given the raw text as input, for other jobs the text the model
  // was sent. The view points into anfrage, which must stay alive while the filter uses it.
  const std::string_view eingabe = anfrage.auftrag == Auftrag::Bearbeiten ? anfrage.rohtext : anfrage.nutzertext;
  return {anfrage.auftrag, eingabe, anfrage.rohtext, wer};
}

Result<std::string> as_result(std::variant<std::string, AppError, Stumm> antwort) {
  if (auto* text = std::get_if<std::string>(&antwort)) return std::move(*text);
  if (auto* error = std::get_if<AppError>(&antwort)) return fail(std::move(*error));
  // Stumm carries neither text nor error, so it is turned into a general unreachable error that
  // the filter can handle like other failures.
  return fail(AppError(ErrorKind::gemini_unreachable));
}

asio::awaitable<Nachbearbeitung> werkzeug_anfragen(const Anbieterzugang& zugang, const Anfrage& anfrage,
                                                   const Werkzeug& werkzeug) {
  Zeitnahme zeitnahme{.start = std::chrono::steady_clock::now(), .zeitlimit = werkzeug.zeitlimit};
  const auto& einstellungen = anfrage.einstellungen;
  if (einstellungen.gemini.provider == core::Anbieter::codex) {
    auto run = codex_anfragen({werkzeug.pfad, anfrage.auftrag, anfrage.nutzertext, einstellungen.gemini.custom_prompt,
                               einstellungen.gemini.codex_model, werkzeug.zeitlimit});
    auto antwort = co_await std::move(run);
    co_return nachfilter(std::move(antwort), filter_eingang(anfrage, werkzeug.wer), einstellungen, zeitnahme);
  }
  auto route = antigravity_route(*zugang.vorgeheizt, einstellungen, werkzeug.pfad, anfrage.auftrag, anfrage.nutzertext,
                                 werkzeug.zeitlimit);
  auto served = co_await std::move(route);
  // Only the Antigravity route reports when the request was accepted and which way it was served.
  // Both must be set before nachfilter receives the timing.
  zeitnahme.angenommen_nach = served.lauf.angenommen_nach;
  zeitnahme.weg = served.weg;
  auto result = nachfilter(as_result(std::move(served.lauf.antwort)), filter_eingang(anfrage, werkzeug.wer),
                           einstellungen, zeitnahme);
  // Prepares a process for the next run after this answer has been filtered. The result is
  // returned only when this await is done.
  co_await antigravity_vorheizen(std::nullopt, *zugang.vorgeheizt, einstellungen);
  co_return result;
}

}  // namespace

Nachbearbeitung uebersprungen(const Anfrage& anfrage, std::string_view grund) {
  // Needs no provider: the outcome carries its own copy of the reason, the raw text as the text to
  // keep, and an entry for the skipped run.
  return {Ausgang::uebersprungen, std::string(grund), anfrage.rohtext,
          eintrag_uebersprungen(anfrage.einstellungen, anfrage.auftrag, grund)};
}

// The request is taken by value so that it lives in this coroutine's frame while the helpers
// borrow it across their awaits. The access bundle is only borrowed and must outlive the run.
asio::awaitable<Nachbearbeitung> anbieter_anfragen(const Anbieterzugang& zugang, Anfrage anfrage) {
  log::debug(kLlmLogTarget, "Nachbearbeitung beginnt", {{"auftrag", auftrag_name(anfrage.auftrag)}});
  auto checking = pruefen(zugang, anfrage);
  auto checked = co_await std::move(checking);
  if (const auto* reason = std::get_if<std::string_view>(&checked)) co_return uebersprungen(anfrage, *reason);
  if (const auto* werkzeug = std::get_if<Werkzeug>(&checked)) {
    auto run = werkzeug_anfragen(zugang, anfrage, *werkzeug);
    co_return co_await std::move(run);
  }
  const auto& freigabe = std::get<Freigabe>(checked);
  // The clock starts here, and the limit is the one the check chose, so the filter sees the same
  // limit as the request.
  const Zeitnahme zeitnahme{.start = std::chrono::steady_clock::now(), .zeitlimit = freigabe.lauf.zeitlimit};
  auto request = http_anfragen(zugang, anfrage.einstellungen.gemini.provider, freigabe.lauf);
  auto antwort = co_await std::move(request);
  co_return nachfilter(std::move(antwort), filter_eingang(anfrage, freigabe.wer), anfrage.einstellungen, zeitnahme);
}

}  // namespace zarvo::llm
