#pragma once
// The session's speech side over whisper.cpp: the shared speech state, its
// loads, its idle rule, its status and its preload.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/event_sink.hpp"
#include "speech/speech_engine.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::speech {

class WhisperSpeechEngine final : public SpeechEngine {
 public:
  // `executor` runs the preload tasks; `events` receives their
  // "engine_status".
  WhisperSpeechEngine(asio::any_io_executor executor, std::shared_ptr<SpeechState> speech,
                      std::shared_ptr<EventSink> events);

  asio::awaitable<Result<std::shared_ptr<Recognizer>>> load_recognizer(core::Settings settings) override;
  asio::awaitable<std::shared_ptr<VoiceActivityModel>> load_vad_model(core::Settings settings) override;
  bool unload_if_idle(const core::Settings& settings) override;
  std::string engine_status_json() override;
  void start_preload(core::Settings settings) override;

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<SpeechState> speech_;
  std::shared_ptr<EventSink> events_;
};

}  // namespace zarvo::speech
