#pragma once
// The engine commands of the pages: read the status, unload the recogniser,
// load it for the current settings. Each replies with the engine status as
// JSON text, or with the error of the load.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::commands {

std::string get_engine_status(const speech::SpeechState& speech);
std::string unload_engine(speech::SpeechState& speech, EventSink& events);
// `settings` is the copy taken under the settings' read lock.
asio::awaitable<Result<std::string>> load_engine(std::shared_ptr<speech::SpeechState> speech,
                                                 std::shared_ptr<EventSink> events, core::Settings settings);

}  // namespace zarvo::commands
