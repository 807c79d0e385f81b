#pragma once
// The speech side as the session uses it: the recogniser, voice-activity
// detection, the idle unload and the model preload.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "speech/recognizer.hpp"
#include "speech/vad.hpp"

namespace zarvo::speech {

class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  // Loads the model of the settings first when needed.
  virtual asio::awaitable<Result<std::shared_ptr<Recognizer>>> load_recognizer(core::Settings settings) = 0;
  // None when voice-activity detection is off or its model is not usable.
  virtual asio::awaitable<std::shared_ptr<VoiceActivityModel>> load_vad_model(core::Settings settings) = 0;
  // True when it unloaded the recogniser.
  virtual bool unload_if_idle(const core::Settings& settings) = 0;
  // The payload of "engine_status".
  virtual std::string engine_status_json() = 0;
  // Starts the model preload and returns at once.
  virtual void start_preload(core::Settings settings) = 0;
};

}  // namespace zarvo::speech
