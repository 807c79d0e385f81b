/*
 * Binds a loaded model to the Recognizer interface, sharing its handle with the jobs it starts.
 */
#pragma once
// The Whisper implementation of Recognizer.

#include <memory>

#include "speech/recognizer.hpp"
#include "speech/whisper_model.hpp"

namespace zarvo::speech {

inline constexpr std::size_t kMinimumSamples = 3200;  // 0.2 s

class WhisperRecognizer final : public Recognizer {
 public:
  // The handle must not be null, since both coroutines' jobs dereference it unchecked.
  explicit WhisperRecognizer(LoadedWhisper loaded)
      : descriptor_(std::move(loaded.descriptor)), handle_(std::move(loaded.handle)) {}

  EngineDescriptor descriptor() const override { return descriptor_; }
  // The coroutine body starts when awaited and reads members then, so the recogniser must still
  // exist.
  asio::awaitable<Result<void>> warm_up() override;
  asio::awaitable<Result<Transcription>> transcribe(Samples samples, RecognitionOptions options,
                                                    CancelToken cancel) override;

 private:
  EngineDescriptor descriptor_;
  std::shared_ptr<WhisperHandle> handle_;
};

}  // namespace zarvo::speech
