/*
 * Builds the JSON request body for one chat run in a single pass over the writer, so the call
 * order below is the member order of the result.
 */
#include "llm/chat_koerper.hpp"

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

}  // namespace

std::string chat_koerper(const HttpLauf& lauf, std::string_view model, bool mit_reasoning) {
  json::Writer out;
  out.begin_object();
  out.key("model");
  out.string(model);
  out.key("messages");
  out.begin_array();
  // The instructions go first as the system message, apart from the text to be worked on.
  message(out, "system", systemanweisung(lauf.auftrag, lauf.settings.custom_prompt));
  message(out, "user", lauf.nutzertext);
  out.end_array();
  out.key("temperature");
  out.number(0.1F);
  out.key("max_tokens");
  out.number(token_grenze(lauf.auftrag, lauf.nutzertext));
  // Without reasoning the key is left out, not sent as null or false.
  if (mit_reasoning) {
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

}  // namespace zarvo::llm
