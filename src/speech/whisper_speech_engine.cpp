#include "session/whisper_speech_engine.hpp"

#include "base/runtime/runtime.hpp"
#include "session/session_services.hpp"
#include "speech/engine_status.hpp"
#include "speech/engine_tasks.hpp"
#include "speech/models/model_loader.hpp"
#include "speech/recognition_options.hpp"
#include "speech/vad_slot.hpp"

namespace zarvo::session {
namespace {

// The loaded Whisper model, asked with the options the settings give.
class WhisperRecognition final : public Recognizer {
 public:
  explicit WhisperRecognition(std::shared_ptr<speech::Recognizer> loaded) : loaded_(std::move(loaded)) {}

  asio::awaitable<Result<Transcription>> transcribe(Samples samples, core::Settings settings,
                                                    CancelToken cancel) override {
    auto options = speech::recognition_options(settings);
    co_return co_await loaded_->transcribe(std::move(samples), std::move(options), std::move(cancel));
  }

 private:
  std::shared_ptr<speech::Recognizer> loaded_;
};

class SileroVoiceActivity final : public VoiceActivityModel {
 public:
  explicit SileroVoiceActivity(std::shared_ptr<speech::VadModel> model) : model_(std::move(model)) {}

  Result<std::optional<SpeechRange>> detect(std::span<const float> samples, float sensitivity) override {
    auto found = speech::vad_detect(*model_, samples, sensitivity);
    if (!found) return fail(found.error());
    if (!*found) return std::optional<SpeechRange>{};
    return SpeechRange{static_cast<std::size_t>((*found)->start), static_cast<std::size_t>((*found)->end)};
  }

 private:
  std::shared_ptr<speech::VadModel> model_;
};

}  // namespace

WhisperSpeechEngine::WhisperSpeechEngine(asio::any_io_executor executor, std::shared_ptr<speech::SpeechState> speech,
                                         std::shared_ptr<EventSink> events)
    : executor_(std::move(executor)), speech_(std::move(speech)), events_(std::move(events)) {}

asio::awaitable<Result<std::shared_ptr<Recognizer>>> WhisperSpeechEngine::load_recognizer(core::Settings settings) {
  auto loaded = co_await speech::load_recognizer(speech_, std::move(settings));
  if (!loaded) co_return fail(loaded.error());
  co_return std::make_shared<WhisperRecognition>(std::move(*loaded));
}

asio::awaitable<std::shared_ptr<VoiceActivityModel>> WhisperSpeechEngine::load_vad_model(core::Settings settings) {
  auto model = co_await speech::load_vad_model(speech_, std::move(settings));
  if (!model) co_return nullptr;
  co_return std::make_shared<SileroVoiceActivity>(std::move(model));
}

bool WhisperSpeechEngine::unload_if_idle(const core::Settings& settings) {
  return speech::unload_if_idle(*speech_, settings);
}

std::string WhisperSpeechEngine::engine_status_json() {
  return speech::engine_status_json(speech::build_engine_status(*speech_));
}

void WhisperSpeechEngine::start_preload(core::Settings settings) {
  runtime::spawn(executor_, speech::preload_task(events_, speech_, std::move(settings)));
}

}  // namespace zarvo::session
