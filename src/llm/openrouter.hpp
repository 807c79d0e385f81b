#pragma once
// The OpenRouter provider: the chat request, its status texts and its list
// of models that answer with text.

#include <asio.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "llm/chat_antwort.hpp"
#include "llm/http_lauf.hpp"
#include "llm/modell_eintrag.hpp"

namespace zarvo::llm {

inline constexpr std::string_view kOpenRouterBasis = "https://openrouter.ai/api/v1";

struct OpenRouterArchitecture {
  std::optional<std::string> modality;
  std::vector<std::string> output_modalities;
};
struct OpenRouterListedModel {
  std::string id;
  std::string name;
  std::string description;
  std::optional<OpenRouterArchitecture> architecture;
};

AppError openrouter_statusfehler(int status);
// A failed exchange: "OpenRouter hat nicht rechtzeitig geantwortet." for a
// time-out, else unreachable.
AppError openrouter_sendefehler(const http::HttpError& error);
Result<std::string> openrouter_antworttext(const ChatResponse& response);
Result<std::vector<OpenRouterListedModel>> openrouter_liste_lesen(std::string_view body);
std::vector<ModellEintrag> openrouter_modelle_filtern(std::vector<OpenRouterListedModel> models);

asio::awaitable<Result<std::string>> openrouter_anfragen(const HttpLauf& lauf, std::string basis);
// GET {basis}/models, with the key when there is one, 20 s in all.
asio::awaitable<Result<std::vector<ModellEintrag>>> openrouter_modelle_holen(std::shared_ptr<const http::Client> client,
                                                                             std::optional<std::string> key,
                                                                             std::string basis);

}  // namespace zarvo::llm
