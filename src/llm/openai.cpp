/*
 * Talks to an OpenAI-compatible service whose base address comes from the settings. The chat call
 * and the model list both build their URL with url_verbinden, attach the key they are handed and
 * leave the exchange to shared helpers, which get the functions that word this service's failures
 * and read its answers. A model list goes from the JSON body through eigener_dienst_liste_lesen to
 * eigener_dienst_modelle_filtern. Withholding a key by address is the job of
 * schluessel_fuer_adresse; the request functions do not repeat that step, so it belongs before
 * them.
 */
#include "llm/openai.hpp"

#include <arpa/inet.h>

#include <array>
#include <chrono>

#include "base/http/status_text.hpp"
#include "base/text.hpp"
#include "llm/chat_anfrage.hpp"
#include "llm/http_austausch.hpp"
#include "llm/provider_error.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;

constexpr auto kListTimeout = 20s;
// Status handler first, transport handler second. Chat and model list share the pair, so the same
// failure reads the same in both.
constexpr Fehlerwege kFehlerwege{eigener_dienst_statusfehler, eigener_dienst_sendefehler};

// read_model's lambda gets the position in this array, so a new order here needs the same change
// there.
constexpr std::array<std::string_view, 2> kModelFields = {"id", "name"};

bool read_model(json::Reader& r, OpenAiListedModel& model) {
  return r.read_record({"ListedModel", kModelFields, 1}, [&](std::size_t index) {
    return index == 0 ? r.read_string(model.id) : r.read_string(model.name);
  });
}

bool is_loopback_ipv4(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool is_loopback_ipv6(const std::string& host) {
  in6_addr address{};
  return inet_pton(AF_INET6, host.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
}

bool scheme_is(std::string_view url, std::string_view scheme) {
  const auto trimmed = text::trim(url);
  return trimmed.size() > scheme.size() + 3 && text::eq_ignore_ascii_case(trimmed.substr(0, scheme.size()), scheme) &&
         trimmed.substr(scheme.size(), 3) == "://";
}

}  // namespace

std::string url_verbinden(std::string_view base, std::string_view path) {
  auto trimmed = text::trim(base);
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  // A base of "host/v1//" and the path "/models" give "host/v1/models"; an empty base leaves the
  // path alone.
  return std::string(trimmed) + std::string(path);
}

bool ist_lokale_adresse(std::string_view url) {
  const auto host = core::host_aus_url(text::trim(url));
  // An address without a readable host counts as remote, so schluessel_fuer_adresse keeps the key
  // back unless the scheme is https.
  if (!host) return false;
  return text::eq_ignore_ascii_case(*host, "localhost") || is_loopback_ipv4(*host) || is_loopback_ipv6(*host);
}

std::optional<std::string> schluessel_fuer_adresse(std::string_view url, std::optional<std::string> key) {
  // Without a log line: the warm-up asks at every recording start and the
  // model list must write none; the provider page tells the user.
  if (!key || scheme_is(url, "https") || ist_lokale_adresse(url)) return key;
  return std::nullopt;
}

AppError eigener_dienst_statusfehler(int status) {
  if (status == 400 || status == 422) {
    return provider_error("Die Anfrage wurde abgelehnt \u2014 möglicherweise kennt der Dienst dieses Modell nicht.");
  }
  if (status == 401 || status == 403) return AppError(ErrorKind::gemini_auth);
  if (status == 404)
    return provider_error("Nicht gefunden \u2014 stimmt die Basisadresse, und gibt es dieses Modell dort?");
  if (status == 429) return provider_error("Zu viele Anfragen \u2014 der Dienst bremst gerade.");
  if (status >= 500 && status <= 599) {
    return provider_error("Der eigene Dienst meldete einen Serverfehler (" + http::status_text(status) + ").");
  }
  return provider_error("Unerwartete Antwort (" + http::status_text(status) + ").");
}

AppError eigener_dienst_sendefehler(const http::HttpError& error) {
  if (error.error_class == http::ErrorClass::timeout) {
    return provider_error("Der eigene Dienst hat nicht rechtzeitig geantwortet.");
  }
  if (error.error_class == http::ErrorClass::no_connection) {
    return provider_error("Keine Verbindung \u2014 läuft der Dienst unter dieser Adresse?");
  }
  return AppError(ErrorKind::gemini_unreachable);
}

Result<std::string> eigener_dienst_antworttext(const ChatResponse& response) {
  return chat_antworttext(response, "Der eigene Dienst meldete: ");
}

Result<std::vector<OpenAiListedModel>> eigener_dienst_liste_lesen(std::string_view body) {
  return liste_lesen<OpenAiListedModel>(body, "data", read_model);
}

std::vector<ModellEintrag> eigener_dienst_modelle_filtern(std::vector<OpenAiListedModel> models) {
  std::vector<ModellEintrag> entries;
  for (auto& model : models) {
    // A model without an id could not be named in a request, so it is dropped; an empty name is
    // let through.
    if (text::is_blank(model.id)) continue;
    entries.push_back({std::move(model.id), std::move(model.name), ""});
  }
  return modelle_ordnen(std::move(entries));
}

asio::awaitable<Result<std::string>> eigener_dienst_anfragen(const HttpLauf& lauf) {
  http::Request request(http::Method::post,
                        url_verbinden(lauf.gemini.openai_base_url.value_or(""), "/chat/completions"));
  request.with_header("Content-Type", "application/json");
  // Without a key the request goes out with no bearer header at all.
  if (lauf.key) mit_bearer(request, *lauf.key);
  return chat_anfragen(lauf, std::move(request),
                       {.model = std::string(text::trim(lauf.gemini.openai_model.value_or(""))),
                        .mit_reasoning = false,
                        .fehler = kFehlerwege,
                        .fehlerform = FehlerForm::objekt_oder_text,
                        .antworttext = eigener_dienst_antworttext});
}

asio::awaitable<Result<std::vector<ModellEintrag>>> eigener_dienst_modelle_holen(
    std::shared_ptr<const http::Client> client, std::optional<std::string> key, std::string base) {
  http::Request request(http::Method::get, url_verbinden(base, "/models"));
  if (key) mit_bearer(request, *key);
  request.timeout = std::chrono::milliseconds(kListTimeout);
  return modelle_holen(std::move(client), std::move(request), kFehlerwege, eigener_dienst_liste_lesen,
                       eigener_dienst_modelle_filtern);
}

}  // namespace zarvo::llm
