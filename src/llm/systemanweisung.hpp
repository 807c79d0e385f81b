#pragma once
// The system instruction of a request: the built-in prompt of the run's
// Auftrag and, when the user wrote one, his own addition.

#include <optional>
#include <string>
#include <string_view>

#include "llm/auftrag.hpp"

namespace zarvo::llm {

std::string_view basisanweisung(Auftrag auftrag);

// `zusatz` is the user's own prompt (gemini.customPrompt); blank adds nothing.
std::string systemanweisung(Auftrag auftrag, const std::optional<std::string>& zusatz);

}  // namespace zarvo::llm
