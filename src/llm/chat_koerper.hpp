#pragma once
// The chat body of OpenRouter and of the own OpenAI-compatible service.

#include <string>
#include <string_view>

#include "llm/http_lauf.hpp"

namespace zarvo::llm {

// {"model", "messages": [system, user], "temperature": 0.1, "max_tokens"},
// and for OpenRouter "reasoning": {"effort": "low", "exclude": true}.
std::string chat_koerper(const HttpLauf& lauf, std::string_view model, bool mit_reasoning);

}  // namespace zarvo::llm
