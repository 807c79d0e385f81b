#pragma once
// The Gemini provider: the generate request, what its answer says, its
// status texts and its model list.

#include <asio.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "llm/http_lauf.hpp"
#include "llm/modell_eintrag.hpp"

namespace zarvo::llm {

inline constexpr std::string_view kGeminiBasis = "https://generativelanguage.googleapis.com/v1beta";

struct GeminiResponsePart {
  std::optional<std::string> text;
};
struct GeminiCandidate {
  // None: no content; an empty list: content without parts.
  std::optional<std::vector<GeminiResponsePart>> parts;
  std::optional<std::string> finish_reason;
};
struct GeminiPromptFeedback {
  std::optional<std::string> block_reason;
};
struct GenerateResponse {
  std::vector<GeminiCandidate> candidates;
  std::optional<GeminiPromptFeedback> prompt_feedback;
};
struct GeminiListedModel {
  std::string name;
  std::string display_name;
  std::string description;
  std::vector<std::string> supported_generation_methods;
};

// For statuses outside 200..299.
AppError gemini_statusfehler(int status);
// A failed exchange: "Gemini hat nicht rechtzeitig geantwortet." for a
// time-out, else unreachable.
AppError gemini_sendefehler(const http::HttpError& error);
// The answer text as the parts give it, untrimmed.
Result<std::string> gemini_antworttext(const GenerateResponse& response);
Result<GenerateResponse> generate_response_lesen(std::string_view body);
Result<std::vector<GeminiListedModel>> gemini_liste_lesen(std::string_view body);
std::vector<ModellEintrag> gemini_modelle_filtern(std::vector<GeminiListedModel> models);

std::string gemini_koerper(const HttpLauf& lauf);
asio::awaitable<Result<std::string>> gemini_anfragen(const HttpLauf& lauf, std::string basis);
// GET {basis}/models with the key, 10 s for the whole exchange.
asio::awaitable<Result<std::vector<ModellEintrag>>> gemini_modelle_holen(std::shared_ptr<const http::Client> client,
                                                                         std::string key, std::string basis);

}  // namespace zarvo::llm
