/*
 * Reads a chat-completions body into a `ChatResponse` and then draws one text or one failure from
 * it. `chat_response_lesen` runs the nested record readers, which fill the response in place
 * through references. An error the service reports does not stop the reading: it is stored in the
 * response and turned into a failure by `chat_antworttext`, which sees no JSON.
 */
#include "llm/chat_antwort.hpp"

#include <array>

#include <nlohmann/json.hpp>

#include "base/text.hpp"
#include "llm/http_austausch.hpp"
#include "llm/provider_error.hpp"

namespace zarvo::llm {
namespace {

// The field callbacks get a name's position in its table, so reordering a table means changing the
// index checks below.
constexpr std::array<std::string_view, 1> kMessageFields = {"content"};
constexpr std::array<std::string_view, 2> kChoiceFields = {"finish_reason", "message"};
constexpr std::array<std::string_view, 2> kResponseFields = {"choices", "error"};
constexpr std::array<std::string_view, 1> kErrorFields = {"message"};

bool read_message(json::Reader& r, std::optional<std::string>& content) {
  return r.read_record({"ChoiceMessage", kMessageFields, 0}, [&](std::size_t) { return text_oder_null(r, content); });
}

bool read_choice(json::Reader& r, ChatChoice& choice) {
  return r.read_record({"Choice", kChoiceFields, 0}, [&](std::size_t index) {
    if (index == 0) return text_oder_null(r, choice.finish_reason);
    // A null message leaves `content` unset, the same as a missing one.
    if (r.take_null()) return true;
    return read_message(r, choice.content);
  });
}

bool read_error_object(json::Reader& r, std::string& message) {
  return r.read_record({"ApiError", kErrorFields, 0}, [&](std::size_t) { return r.read_string(message); });
}

// The own service's error: an object with a string message, else a bare
// string; anything else makes the answer unreadable.
bool read_error_either(json::Reader& r, std::string& message) {
  // The value is read whole first because its kind decides how to go on; `r` has then passed it,
  // so an object is read again through a second reader.
  nlohmann::json value;
  if (!r.read_value(value)) return false;
  if (value.is_string()) {
    message = value.get<std::string>();
    return true;
  }
  if (value.is_object()) {
    auto inner = json::Reader::from_value(value);
    if (read_error_object(inner, message)) return true;
  }
  return r.fail_here("data did not match any variant of untagged enum ApiError");
}

}  // namespace

Result<ChatResponse> chat_response_lesen(std::string_view body, FehlerForm form) {
  ChatResponse response;
  auto read = json_lesen(body, kAntwortUnlesbar, [&](json::Reader& r) {
    return r.read_record({"ChatResponse", kResponseFields, 0}, [&](std::size_t index) {
      if (index == 0) return r.read_sequence([&] { return read_choice(r, response.choices.emplace_back()); });
      return r.read_optional(response.error, [&](std::string& message) {
        return form == FehlerForm::objekt ? read_error_object(r, message) : read_error_either(r, message);
      });
    });
  });
  TRY(read);
  return response;
}

Result<std::string> chat_antworttext(const ChatResponse& response, std::string_view meldete) {
  // An error with empty text does not count, and the choices decide.
  if (response.error && !response.error->empty()) return fail(provider_error(std::string(meldete) + *response.error));
  if (response.choices.empty()) return fail(provider_error("Die Antwort enthielt keine Auswahl."));
  const auto& first = response.choices.front();
  // Blankness is only tested, nothing is trimmed; a content of two spaces with the finish reason
  // "stop" fails as "Die Antwort war leer (stop)."
  if (first.content && !text::is_blank(*first.content)) return *first.content;
  return fail(provider_error("Die Antwort war leer (" + first.finish_reason.value_or("ohne Angabe") + ")."));
}

}  // namespace zarvo::llm
