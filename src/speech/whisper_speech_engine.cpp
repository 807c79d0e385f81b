/*
 * Connects the SpeechEngine interface to the free functions of this namespace, which do the work
 * on the one shared speech state. The engine adds no locking or caching of its own.
 */
#include "speech/whisper_speech_engine.hpp"

#include "base/runtime/runtime.hpp"
#include "speech/engine_status.hpp"
#include "speech/engine_tasks.hpp"
#include "speech/models/model_loader.hpp"
#include "speech/vad_slot.hpp"

namespace zarvo::speech {

WhisperSpeechEngine::WhisperSpeechEngine(asio::any_io_executor executor, std::shared_ptr<SpeechState> speech,
                                         std::shared_ptr<EventSink> events)
    : executor_(std::move(executor)), speech_(std::move(speech)), events_(std::move(events)) {}

asio::awaitable<Result<std::shared_ptr<Recognizer>>> WhisperSpeechEngine::load_recognizer(core::Settings settings) {
  // The qualifier is needed: a bare name would find this member function instead of the free one.
  auto loaded = co_await speech::load_recognizer(speech_, std::move(settings));
  co_return loaded;
}

asio::awaitable<std::shared_ptr<VoiceActivityModel>> WhisperSpeechEngine::load_vad_model(core::Settings settings) {
  // Converts the concrete model pointer to the interface type; null stays null and means working
  // without voice activity.
  std::shared_ptr<VoiceActivityModel> model = co_await speech::load_vad_model(speech_, std::move(settings));
  co_return model;
}

bool WhisperSpeechEngine::unload_if_idle(const core::Settings& settings) {
  return speech::unload_if_idle(*speech_, settings);
}

std::string WhisperSpeechEngine::engine_status_json() {
  return speech::engine_status_json(speech::build_engine_status(*speech_));
}

void WhisperSpeechEngine::start_preload(core::Settings settings) {
  // Nothing is awaited here, so the caller gets no outcome back.
  runtime::spawn(executor_, preload_task(events_, speech_, std::move(settings)));
}

}  // namespace zarvo::speech
