#pragma once
// The chat-completions request of OpenRouter and of the own
// OpenAI-compatible service: the same body, exchange and answer records;
// the services differ only in what `ChatDienst` names.

#include <asio.hpp>

#include <string>

#include "base/http/client.hpp"
#include "base/result.hpp"
#include "llm/chat_antwort.hpp"
#include "llm/http_austausch.hpp"
#include "llm/http_lauf.hpp"

namespace zarvo::llm {

struct ChatDienst {
  std::string model;  // sent as the caller gives it
  // OpenRouter's "reasoning": {"effort": "low", "exclude": true}.
  bool mit_reasoning = false;
  Fehlerwege fehler;
  FehlerForm fehlerform = FehlerForm::objekt;
  Result<std::string> (*antworttext)(const ChatResponse&);
};

// Sends `request` (address and headers set, in the service's order) with
// the chat body and the run's time limit, and reads what the answer says.
asio::awaitable<Result<std::string>> chat_anfragen(const HttpLauf& lauf, http::Request request, ChatDienst dienst);

}  // namespace zarvo::llm
