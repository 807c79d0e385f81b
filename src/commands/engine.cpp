/*
 * Builds the engine status afresh from the speech state for each reply. Unloading and loading also
 * send it as an event.
 */
#include "commands/engine.hpp"

#include "base/result.hpp"
#include "speech/engine_status.hpp"
#include "speech/models/model_loader.hpp"

namespace zarvo::commands {
namespace {

// Sends the status and gives its JSON; an undeliverable event is dropped.
std::string send_status(const speech::SpeechState& speech, EventSink& events) {
  // One status object feeds both the event and the reply, so the two cannot differ.
  const auto status = speech::build_engine_status(speech);
  (void)speech::emit_engine_status(events, status);
  return speech::engine_status_json(status);
}

}  // namespace

std::string get_engine_status(const speech::SpeechState& speech) {
  return speech::engine_status_json(speech::build_engine_status(speech));
}

std::string unload_engine(speech::SpeechState& speech, EventSink& events) {
  speech::unload_model(speech);
  return send_status(speech, events);
}

asio::awaitable<Result<std::string>> load_engine(std::shared_ptr<speech::SpeechState> speech,
                                                 std::shared_ptr<EventSink> events, core::Settings settings) {
  send_status(*speech, *events);
  auto loaded = co_await speech::load_recognizer(speech, settings);
  // Sent before the result is tested, so a failed load updates the pages too.
  auto reply = send_status(*speech, *events);
  CO_TRY(loaded);
  co_return reply;
}

}  // namespace zarvo::commands
