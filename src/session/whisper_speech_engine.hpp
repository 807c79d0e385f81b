#pragma once
// The session's speech side over the speech module: its shared state, its
// loads, its recognition and voice-activity detection, its idle rule, its
// status and its preload.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/event_sink.hpp"
#include "core/session/speech_engine.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::core::session {

class WhisperSpeechEngine final : public SpeechEngine {
 public:
  // `executor` runs the preload tasks; `events` receives their
  // "engine_status".
  WhisperSpeechEngine(asio::any_io_executor executor, std::shared_ptr<speech::SpeechState> speech,
                      std::shared_ptr<EventSink> events);

  asio::awaitable<Result<std::shared_ptr<Recognizer>>> load_recognizer(Settings settings) override;
  asio::awaitable<std::shared_ptr<VoiceActivityModel>> load_vad_model(Settings settings) override;
  bool unload_if_idle(const Settings& settings) override;
  std::string engine_status_json() override;
  void start_preload(Settings settings) override;

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<speech::SpeechState> speech_;
  std::shared_ptr<EventSink> events_;
};

}  // namespace zarvo::core::session
