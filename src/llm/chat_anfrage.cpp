/*
 * Sends one chat request and returns the answer text. The JSON body is built from the run and the
 * service description, the exchange yields the response body, and that is parsed before the
 * service's own function picks out the text. A failure at either step ends the call with its
 * error.
 */
#include "llm/chat_anfrage.hpp"

#include "base/json_writer.hpp"
#include "llm/anfrage_grenzen.hpp"
#include "llm/systemanweisung.hpp"

namespace zarvo::llm {
namespace {

void message(json::Writer& out, std::string_view role, std::string_view content) {
  out.begin_object();
  out.key("role");
  out.string(role);
  out.key("content");
  out.string(content);
  out.end_object();
}

// {"model", "messages": [system, user], "temperature": 0.1, "max_tokens"},
// then "reasoning" where the service wants it.
std::string chat_koerper(const HttpLauf& lauf, const ChatDienst& dienst) {
  json::Writer out;
  out.begin_object();
  out.key("model");
  out.string(dienst.model);
  out.key("messages");
  out.begin_array();
  message(out, "system", systemanweisung(lauf.auftrag, lauf.gemini.custom_prompt));
  message(out, "user", lauf.nutzertext);
  out.end_array();
  out.key("temperature");
  out.number(0.1F);
  out.key("max_tokens");
  // Derived from the user text alone; the length of the system prompt does not raise the cap.
  out.number(token_grenze(lauf.auftrag, lauf.nutzertext));
  // Written only on request, so services without this setting do not receive an extra field.
  if (dienst.mit_reasoning) {
    out.key("reasoning");
    out.begin_object();
    out.key("effort");
    out.string("low");
    out.key("exclude");
    out.boolean(true);
    out.end_object();
  }
  out.end_object();
  return out.take();
}

}  // namespace

asio::awaitable<Result<std::string>> chat_anfragen(const HttpLauf& lauf, http::Request request, ChatDienst dienst) {
  // Body and timeout replace whatever the caller had set; the request's other fields go out as
  // given.
  request.body = chat_koerper(lauf, dienst);
  request.timeout = lauf.zeitlimit;
  auto exchange = erfolgreicher_koerper(lauf.client, std::move(request), dienst.fehler);
  const auto body = co_await std::move(exchange);
  CO_TRY(body);
  const auto parsed = chat_response_lesen(*body, dienst.fehlerform);
  CO_TRY(parsed);
  co_return dienst.antworttext(*parsed);
}

}  // namespace zarvo::llm
