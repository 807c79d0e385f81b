#pragma once
// The speech side as the session uses it: the recogniser, voice-activity
// detection, the idle unload and the model preload.

#include <asio.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/cancel_token.hpp"
#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "session/speech_trim.hpp"
#include "speech/recognizer.hpp"

namespace zarvo::session {

// 16 kHz mono samples, shared read-only by the pipeline and its jobs.
using speech::Samples;
// Its text is already cleaned by the recogniser.
using speech::Transcription;

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // Runs on the blocking pool; `cancelled` when the token fires.
  virtual asio::awaitable<Result<Transcription>> transcribe(Samples samples, core::Settings settings,
                                                            CancelToken cancel) = 0;
};

class VoiceActivityModel {
 public:
  virtual ~VoiceActivityModel() = default;
  // Blocking. None when no speech was found.
  virtual Result<std::optional<SpeechRange>> detect(std::span<const float> samples, float sensitivity) = 0;
};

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

}  // namespace zarvo::session
