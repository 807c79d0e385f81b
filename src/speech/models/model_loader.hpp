#pragma once
// Hands out the recogniser the settings ask for: the loaded one when it was
// loaded for exactly these settings, otherwise a fresh load after the file
// checks, one load at a time.

#include <asio.hpp>

#include <memory>

#include "core/config/settings.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::speech {

LoadKey load_key(const core::Settings& settings);

asio::awaitable<Result<std::shared_ptr<Recognizer>>> load_recognizer(std::shared_ptr<SpeechState> speech,
                                                                     core::Settings settings);

}  // namespace zarvo::speech
