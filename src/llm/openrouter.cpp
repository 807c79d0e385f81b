/*
 * Sends chat requests to OpenRouter and fetches the models there that can answer with text. Both
 * calls only build a request and pass it to the shared exchange helpers, together with this
 * provider's error pair and the functions that read its answers. For the list,
 * openrouter_liste_lesen turns the JSON into records, and openrouter_modelle_filtern drops those
 * that state an output without text before the rest are put in order.
 */
#include "llm/openrouter.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "base/http/status_text.hpp"
#include "llm/chat_anfrage.hpp"
#include "llm/http_austausch.hpp"
#include "llm/provider_error.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;

constexpr auto kListTimeout = 20s;
// Status handler first, then the one for exchanges that brought no answer; chat and model list
// both use the pair.
constexpr Fehlerwege kFehlerwege{openrouter_statusfehler, openrouter_sendefehler};

// The order matters: read_model switches on the position in this array, and its default branch
// stands for the architecture. A field appended here would be read as an architecture until it
// gets a case of its own.
constexpr std::array<std::string_view, 4> kModelFields = {"id", "name", "description", "architecture"};
constexpr std::array<std::string_view, 2> kArchitectureFields = {"modality", "output_modalities"};

bool read_architecture(json::Reader& r, OpenRouterArchitecture& architecture) {
  return r.read_record({"Architecture", kArchitectureFields, 0}, [&](std::size_t index) {
    if (index == 0) return text_oder_null(r, architecture.modality);
    return r.read_string_list(architecture.output_modalities);
  });
}

bool read_model(json::Reader& r, OpenRouterListedModel& model) {
  return r.read_record({"ListedModel", kModelFields, 1}, [&](std::size_t index) {
    switch (index) {
      case 0: return r.read_string(model.id);
      case 1: return r.read_string(model.name);
      case 2: return r.read_string(model.description);
      default:
        return r.read_optional(model.architecture, [&](OpenRouterArchitecture& architecture) {
          return read_architecture(r, architecture);
        });
    }
  });
}

// Goes from the most exact statement to the vaguest: the output list if it has entries, else the
// modality string, else yes. Missing information keeps a model; only a statement that leaves out
// text removes it.
bool answers_with_text(const std::optional<OpenRouterArchitecture>& architecture) {
  if (!architecture) return true;
  if (!architecture->output_modalities.empty()) {
    // Needs an entry that is exactly "text". Once the list has entries, modality is not consulted,
    // even if it says otherwise.
    return std::ranges::find(architecture->output_modalities, "text") != architecture->output_modalities.end();
  }
  if (!architecture->modality) return true;
  std::string_view output = *architecture->modality;
  // Only the part behind the arrow describes the output: "text->image" leaves "image" and fails,
  // "image->text" leaves "text" and passes. Without an arrow the whole string is searched.
  if (const auto arrow = output.find("->"); arrow != std::string_view::npos) output.remove_prefix(arrow + 2);
  return output.find("text") != std::string_view::npos;
}

}  // namespace

AppError openrouter_statusfehler(int status) {
  if (status == 400 || status == 404) return provider_error("Dieses Modell gibt es bei OpenRouter nicht (mehr).");
  if (status == 401 || status == 403) return AppError(ErrorKind::gemini_auth);
  if (status == 402) return provider_error("Das Guthaben bei OpenRouter ist aufgebraucht.");
  if (status == 429) return provider_error("Zu viele Anfragen \u2014 OpenRouter bremst gerade.");
  if (status >= 500 && status <= 599) {
    return provider_error("OpenRouter meldete einen Serverfehler (" + http::status_text(status) + ").");
  }
  return provider_error("Unerwartete Antwort (" + http::status_text(status) + ").");
}

Result<std::string> openrouter_antworttext(const ChatResponse& response) {
  return chat_antworttext(response, "OpenRouter meldete: ");
}

Result<std::vector<OpenRouterListedModel>> openrouter_liste_lesen(std::string_view body) {
  return liste_lesen<OpenRouterListedModel>(body, "data", read_model);
}

// Takes the list by value so that the strings can be moved into the entries instead of copied.
std::vector<ModellEintrag> openrouter_modelle_filtern(std::vector<OpenRouterListedModel> models) {
  std::vector<ModellEintrag> entries;
  for (auto& model : models) {
    if (!answers_with_text(model.architecture) || model.id.empty()) continue;
    entries.push_back({std::move(model.id), std::move(model.name), std::move(model.description)});
  }
  return modelle_ordnen(std::move(entries));
}

AppError openrouter_sendefehler(const http::HttpError& error) { return ausgebliebene_antwort(error, "OpenRouter"); }

asio::awaitable<Result<std::string>> openrouter_anfragen(const HttpLauf& lauf, std::string basis) {
  // The basis is joined as it stands, without the slash handling of url_verbinden, so it must come
  // without a trailing '/', as kOpenRouterBasis does.
  http::Request request(http::Method::post, basis + "/chat/completions");
  mit_bearer(request, lauf.key.value_or(""));
  request.with_header("X-Title", "Zarvo Dedev");
  request.with_header("Content-Type", "application/json");
  return chat_anfragen(lauf, std::move(request),
                       {.model = lauf.gemini.openrouter_model.value_or(""),
                        .mit_reasoning = true,
                        .fehler = kFehlerwege,
                        .fehlerform = FehlerForm::objekt,
                        .antworttext = openrouter_antworttext});
}

asio::awaitable<Result<std::vector<ModellEintrag>>> openrouter_modelle_holen(std::shared_ptr<const http::Client> client,
                                                                             std::optional<std::string> key,
                                                                             std::string basis) {
  http::Request request(http::Method::get, basis + "/models");
  if (key) mit_bearer(request, *key);
  request.timeout = std::chrono::milliseconds(kListTimeout);
  // The reader's result type is the filter's parameter type, so the two have to change together.
  return modelle_holen(std::move(client), std::move(request), kFehlerwege, openrouter_liste_lesen,
                       openrouter_modelle_filtern);
}

}  // namespace zarvo::llm
