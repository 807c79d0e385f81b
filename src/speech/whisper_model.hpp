#pragma once
// A loaded Whisper model: the library context, its one decoding state and
// the one thread that runs it, shared by the recogniser and every running
// recognition. The state is freed before its context, whoever lets go last.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.hpp"
#include "speech/recognition_thread.hpp"
#include "speech/recognizer.hpp"

struct whisper_context;
struct whisper_state;

namespace zarvo::speech {

class WhisperHandle {
 public:
  WhisperHandle(std::shared_ptr<whisper_context> context, whisper_state* state, bool gpu);
  ~WhisperHandle();
  WhisperHandle(const WhisperHandle&) = delete;
  WhisperHandle& operator=(const WhisperHandle&) = delete;

  whisper_context* context() const { return context_.get(); }
  whisper_state* state() const { return state_; }
  // One run at a time may use the decoding state.
  std::mutex& state_mutex() const { return state_mutex_; }
  bool gpu() const { return gpu_; }
  // Where the recogniser runs the model, the warm-up included.
  RecognitionThread& thread() const { return thread_; }

 private:
  std::shared_ptr<whisper_context> context_;
  whisper_state* state_;
  mutable std::mutex state_mutex_;
  bool gpu_;
  mutable RecognitionThread thread_;
};

struct LoadedWhisper {
  EngineDescriptor descriptor;
  std::shared_ptr<WhisperHandle> handle;
};

struct WhisperLoadRequest {
  std::filesystem::path path;
  std::string model_id;
  std::uint32_t threads = 1;
  bool flash_attn = false;
  bool use_gpu = false;
};

// Blocking; for the blocking pool.
Result<LoadedWhisper> load_whisper_blocking(const WhisperLoadRequest& request);

}  // namespace zarvo::speech
