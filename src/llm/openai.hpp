#pragma once
// The user's own OpenAI-compatible service ("eigener Dienst") at the
// address of his settings: joining that address, telling a service on this
// computer, the chat request, its status and transport texts, its models.

#include <asio.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http/http_error.hpp"
#include "base/result.hpp"
#include "core/config/host_aus_url.hpp"
#include "llm/chat_antwort.hpp"
#include "llm/http_lauf.hpp"
#include "llm/modell_eintrag.hpp"

namespace zarvo::llm {

struct OpenAiListedModel {
  std::string id;
  std::string name;
};

// The base trimmed, every trailing '/' dropped, then the path.
std::string url_verbinden(std::string_view base, std::string_view path);
// localhost, 127.x.y.z or ::1.
bool ist_lokale_adresse(std::string_view url);

// The key as it may travel to `url`: over HTTPS, or over plain HTTP to this
// computer only. A remote plain-HTTP address gets none; the provider page
// says so, the log does not.
std::optional<std::string> schluessel_fuer_adresse(std::string_view url, std::optional<std::string> key);

AppError eigener_dienst_statusfehler(int status);
AppError eigener_dienst_sendefehler(const http::HttpError& error);
Result<std::string> eigener_dienst_antworttext(const ChatResponse& response);
Result<std::vector<OpenAiListedModel>> eigener_dienst_liste_lesen(std::string_view body);
std::vector<ModellEintrag> eigener_dienst_modelle_filtern(std::vector<OpenAiListedModel> models);

asio::awaitable<Result<std::string>> eigener_dienst_anfragen(const HttpLauf& lauf);
// GET {base}/models, 20 s in all.
asio::awaitable<Result<std::vector<ModellEintrag>>> eigener_dienst_modelle_holen(
    std::shared_ptr<const http::Client> client, std::optional<std::string> key, std::string base);

}  // namespace zarvo::llm
