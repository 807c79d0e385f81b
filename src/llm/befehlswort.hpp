#pragma once
// The spoken command word: a dictation that opens or closes with it is an
// instruction for the rest of the text rather than text to be corrected.

#include <optional>
#include <string>
#include <string_view>

#include "core/config/settings.hpp"

namespace zarvo::llm {

// Letters and digits only, fully lower-cased: "Sah wo" becomes "sahwo".
std::string befehlswort_woerter(std::string_view text);

// The dictation without its command word and the punctuation that followed
// it, or none when no command word opens or closes it (or nothing is left).
std::optional<std::string> befehl_finden(std::string_view dictation, const core::GeminiSettings& gemini);

}  // namespace zarvo::llm
