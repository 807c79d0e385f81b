#pragma once
// The session's speech side over the speech module: its shared state, its
// loads, its recognition and voice-activity detection, its idle rule, its
// status and its preload.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/event_sink.hpp"
#include "session/speech_engine.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::session {

class WhisperSpeechEngine final : public SpeechEngine {
 public:
  // `executor` runs the preload tasks; `events` receives their
  // "engine_status".
  WhisperSpeechEngine(asio::any_io_executor executor, std::shared_ptr<speech::SpeechState> speech,
                      std::shared_ptr<EventSink> events);

  asio::awaitable<Result<std::shared_ptr<Recognizer>>> load_recognizer(core::Settings settings) override;
  asio::awaitable<std::shared_ptr<VoiceActivityModel>> load_vad_model(core::Settings settings) override;
  bool unload_if_idle(const core::Settings& settings) override;
  std::string engine_status_json() override;
  void start_preload(core::Settings settings) override;

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<speech::SpeechState> speech_;
  std::shared_ptr<EventSink> events_;
};

}  // namespace zarvo::session
