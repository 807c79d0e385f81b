/*
 * Speaks to the Gemini API for two purposes: generating a text and listing the models that can do
 * so. `gemini_anfragen` builds the body, sends it, parses the answer and lets `gemini_antworttext`
 * choose between text and failure. `gemini_modelle_holen` prepares the list request and hands it
 * on together with the functions that read and filter the list. Both use the same pair of
 * functions for turning status codes and failed sends into errors, and the reading and choosing
 * steps work on plain data without the network.
 */
#include "llm/gemini.hpp"

#include <array>
#include <chrono>

#include "base/http/status_text.hpp"
#include "base/json_writer.hpp"
#include "base/text.hpp"
#include "llm/anfrage_grenzen.hpp"
#include "llm/http_austausch.hpp"
#include "llm/provider_error.hpp"
#include "llm/systemanweisung.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;

constexpr auto kListTimeout = 10s;
constexpr Fehlerwege kFehlerwege{gemini_statusfehler, gemini_sendefehler};

constexpr std::array<std::string_view, 1> kPartFields = {"text"};
constexpr std::array<std::string_view, 1> kContentFields = {"parts"};
constexpr std::array<std::string_view, 2> kCandidateFields = {"content", "finishReason"};
constexpr std::array<std::string_view, 1> kFeedbackFields = {"blockReason"};
constexpr std::array<std::string_view, 2> kResponseFields = {"candidates", "promptFeedback"};
constexpr std::array<std::string_view, 4> kModelFields = {"name", "displayName", "description",
                                                          "supportedGenerationMethods"};

bool read_parts(json::Reader& r, std::vector<GeminiResponsePart>& parts) {
  return r.read_sequence([&] {
    // A part without text still gets its entry; it adds nothing when the parts are joined.
    auto& part = parts.emplace_back();
    return r.read_record({"ResponsePart", kPartFields, 0}, [&](std::size_t) { return text_oder_null(r, part.text); });
  });
}

// The content record is not kept as a type of its own; its parts go straight into the candidate.
bool read_content(json::Reader& r, std::vector<GeminiResponsePart>& parts) {
  return r.read_record({"ResponseContent", kContentFields, 0}, [&](std::size_t) { return read_parts(r, parts); });
}

bool read_candidate(json::Reader& r, GeminiCandidate& candidate) {
  return r.read_record({"Candidate", kCandidateFields, 0}, [&](std::size_t index) {
    if (index == 0) {
      return r.read_optional(candidate.parts,
                             [&](std::vector<GeminiResponsePart>& parts) { return read_content(r, parts); });
    }
    return text_oder_null(r, candidate.finish_reason);
  });
}

bool read_feedback(json::Reader& r, GeminiPromptFeedback& feedback) {
  return r.read_record({"PromptFeedback", kFeedbackFields, 0},
                       [&](std::size_t) { return text_oder_null(r, feedback.block_reason); });
}

bool read_response(json::Reader& r, GenerateResponse& response) {
  return r.read_record({"GenerateResponse", kResponseFields, 0}, [&](std::size_t index) {
    if (index == 0) return r.read_sequence([&] { return read_candidate(r, response.candidates.emplace_back()); });
    return r.read_optional(response.prompt_feedback,
                           [&](GeminiPromptFeedback& feedback) { return read_feedback(r, feedback); });
  });
}

bool read_model(json::Reader& r, GeminiListedModel& model) {
  return r.read_record({"ListedModel", kModelFields, 1}, [&](std::size_t index) {
    switch (index) {
      case 0: return r.read_string(model.name);
      case 1: return r.read_string(model.display_name);
      case 2: return r.read_string(model.description);
      default: return r.read_string_list(model.supported_generation_methods);
    }
  });
}

void write_thinking(json::Writer& out, const Denkvorgabe& vorgabe) {
  // Without a setting the whole key is left out, so the model's own default applies.
  if (std::holds_alternative<std::monostate>(vorgabe)) return;
  out.key("thinkingConfig");
  out.begin_object();
  // The variant holds either a level or a token budget, so only one of the two keys is sent.
  if (const auto* stufe = std::get_if<Denkstufe>(&vorgabe)) {
    out.key("thinkingLevel");
    out.string(stufe->level);
  } else {
    out.key("thinkingBudget");
    out.number(std::get<Denkbudget>(vorgabe).tokens);
  }
  out.end_object();
}

// Used for the user text and for the system instruction, which share the form {"parts": [{"text":
// ...}]}; the caller has the surrounding object open.
void write_text_parts(json::Writer& out, std::string_view text) {
  out.key("parts");
  out.begin_array();
  out.begin_object();
  out.key("text");
  out.string(text);
  out.end_object();
  out.end_array();
}

}  // namespace

AppError gemini_statusfehler(int status) {
  // Gemini answers an invalid API key with 400, which is why that status counts as a key problem
  // along with 401 and 403.
  if (status == 400 || status == 401 || status == 403) return AppError(ErrorKind::gemini_auth);
  if (status == 404) return provider_error("Dieses Modell gibt es nicht (mehr).");
  if (status == 429) return provider_error("Das Kontingent ist erschöpft.");
  // For example, 503 is reported as a server error, while 302 falls to the last line as
  // unexpected.
  if (status >= 500 && status <= 599) {
    return provider_error("Google meldete einen Serverfehler (" + http::status_text(status) + ").");
  }
  return provider_error("Unerwartete Antwort (" + http::status_text(status) + ").");
}

Result<std::string> gemini_antworttext(const GenerateResponse& response) {
  // The block reason comes first because a blocked prompt can come without candidates, and the
  // next check would then give the less telling message.
  if (response.prompt_feedback && response.prompt_feedback->block_reason) {
    return fail(provider_error("Die Anfrage wurde blockiert (" + *response.prompt_feedback->block_reason + ")."));
  }
  if (response.candidates.empty()) return fail(provider_error("Die Antwort enthielt kein Ergebnis."));
  const auto& first = response.candidates.front();
  // A cut-off answer is refused even if it has text, so half a text is not taken for the whole; a
  // missing reason does not equal the name and passes.
  if (first.finish_reason == "MAX_TOKENS") return fail(provider_error("Die Antwort war zu lang."));
  std::string joined;
  // Parts are joined without a separator: "Hal" and "lo" give "Hallo".
  for (const auto& part : first.parts.value_or(std::vector<GeminiResponsePart>{})) joined += part.text.value_or("");
  if (!text::is_blank(joined)) return joined;
  return fail(provider_error("Die Antwort war leer (" + first.finish_reason.value_or("ohne Angabe") + ")."));
}

Result<GenerateResponse> generate_response_lesen(std::string_view body) {
  GenerateResponse response;
  auto read = json_lesen(body, kAntwortUnlesbar, [&](json::Reader& r) { return read_response(r, response); });
  TRY(read);
  return response;
}

Result<std::vector<GeminiListedModel>> gemini_liste_lesen(std::string_view body) {
  return liste_lesen<GeminiListedModel>(body, "models", read_model);
}

// Takes the models by value so that names and descriptions can be moved into the entries.
std::vector<ModellEintrag> gemini_modelle_filtern(std::vector<GeminiListedModel> models) {
  std::vector<ModellEintrag> entries;
  for (auto& model : models) {
    if (std::ranges::find(model.supported_generation_methods, "generateContent") ==
        model.supported_generation_methods.end()) {
      continue;
    }
    std::string_view id = model.name;
    // The prefix has 7 characters: "models/abc" becomes "abc". `gemini_anfragen` puts "/models/"
    // before the model itself, so an id with the prefix would double it.
    if (id.starts_with("models/")) id.remove_prefix(7);
    if (id.empty()) continue;
    entries.push_back({std::string(id), std::move(model.display_name), std::move(model.description)});
  }
  return modelle_ordnen(std::move(entries));
}

std::string gemini_koerper(const HttpLauf& lauf) {
  json::Writer out;
  out.begin_object();
  out.key("contents");
  out.begin_array();
  out.begin_object();
  out.key("role");
  out.string("user");
  write_text_parts(out, lauf.nutzertext);
  out.end_object();
  out.end_array();
  out.key("systemInstruction");
  out.begin_object();
  write_text_parts(out, systemanweisung(lauf.auftrag, lauf.gemini.custom_prompt));
  out.end_object();
  out.key("generationConfig");
  out.begin_object();
  out.key("temperature");
  out.number(0.1F);
  out.key("candidateCount");
  // One candidate is enough, as `gemini_antworttext` reads the first alone.
  out.number(std::uint32_t{1});
  out.key("maxOutputTokens");
  // An answer that hits this limit comes back with "MAX_TOKENS" and is refused above.
  out.number(token_grenze(lauf.auftrag, lauf.nutzertext));
  write_thinking(out, denkvorgabe(lauf.gemini.model));
  out.end_object();
  out.end_object();
  return out.take();
}

AppError gemini_sendefehler(const http::HttpError& error) { return ausgebliebene_antwort(error, "Gemini"); }

asio::awaitable<Result<std::string>> gemini_anfragen(const HttpLauf& lauf, std::string basis) {
  // The model goes into the address, not into the body as with the chat services. `lauf` is held
  // by reference and must outlive the coroutine.
  http::Request request(http::Method::post, basis + "/models/" + lauf.gemini.model + ":generateContent");
  request.with_header("x-goog-api-key", lauf.key.value_or(""));
  request.with_header("Content-Type", "application/json");
  request.body = gemini_koerper(lauf);
  request.timeout = lauf.zeitlimit;
  auto exchange = erfolgreicher_koerper(lauf.client, std::move(request), kFehlerwege);
  const auto body = co_await std::move(exchange);
  CO_TRY(body);
  const auto parsed = generate_response_lesen(*body);
  CO_TRY(parsed);
  co_return gemini_antworttext(*parsed);
}

asio::awaitable<Result<std::vector<ModellEintrag>>> gemini_modelle_holen(std::shared_ptr<const http::Client> client,
                                                                         std::string key, std::string basis) {
  http::Request request(http::Method::get, basis + "/models");
  request.with_header("x-goog-api-key", key);
  request.timeout = std::chrono::milliseconds(kListTimeout);
  // Not a coroutine itself: the request is complete before the awaitable is returned, and client
  // and request are moved along because the locals end here.
  return modelle_holen(std::move(client), std::move(request), kFehlerwege, gemini_liste_lesen, gemini_modelle_filtern);
}

}  // namespace zarvo::llm
