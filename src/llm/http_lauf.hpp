#pragma once
// What one HTTP provider request gets from the dispatch: the provider's
// client, the tested key, the run's job and text, the settings' section
// `gemini` and the run's time limit.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/http/client.hpp"
#include "core/config/settings.hpp"
#include "llm/auftrag.hpp"

namespace zarvo::llm {

struct HttpLauf {
  std::shared_ptr<const http::Client> client;
  // None: the own service is asked without a key.
  std::optional<std::string> key;
  Auftrag auftrag = Auftrag::Korrektur;
  std::string nutzertext;
  core::GeminiSettings gemini;
  std::chrono::milliseconds zeitlimit{0};
};

}  // namespace zarvo::llm
