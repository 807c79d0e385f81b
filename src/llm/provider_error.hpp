#pragma once
// A provider's own failure with its German text. Every provider, over HTTP
// or as a command-line tool, reports it under the one kind `gemini`, which
// the pages and the history show as "Die Nachbearbeitung meldete einen
// Fehler: …".

#include <string>

#include "base/error.hpp"

namespace zarvo::llm {

inline AppError provider_error(std::string text) { return {ErrorKind::gemini, std::move(text)}; }

}  // namespace zarvo::llm
