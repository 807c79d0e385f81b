#pragma once
// The one shared voice-activity model of SpeechState: loaded once when the
// Silero file is ready, reused by every dictation.

#include <asio.hpp>

#include <memory>

#include "core/config/settings.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::speech {

// Never fails: every failure is logged and gives no model.
asio::awaitable<std::shared_ptr<VadModel>> load_vad_model(std::shared_ptr<SpeechState> speech, core::Settings settings);

void unload_vad_model(SpeechState& speech);

}  // namespace zarvo::speech
