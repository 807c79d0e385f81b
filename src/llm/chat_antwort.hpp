#pragma once
// The chat answer of OpenRouter and of the own OpenAI-compatible service:
// the same records, but OpenRouter's error is always an object while the
// own service may also send a bare string.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zarvo::llm {

struct ChatChoice {
  // None when the message or its content is absent or null.
  std::optional<std::string> content;
  std::optional<std::string> finish_reason;
};
struct ChatResponse {
  std::vector<ChatChoice> choices;
  // The error's text; none without an error.
  std::optional<std::string> error;
};

enum class FehlerForm : bool { objekt, objekt_oder_text };

Result<ChatResponse> chat_response_lesen(std::string_view body, FehlerForm form);

// An error text first (`meldete` is "OpenRouter meldete: ", say), then the
// first choice's content, untrimmed.
Result<std::string> chat_antworttext(const ChatResponse& response, std::string_view meldete);

}  // namespace zarvo::llm
