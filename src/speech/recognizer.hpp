#pragma once
// What the rest of the program sees of a loaded speech recogniser.

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cancel_token.hpp"
#include "base/result.hpp"
#include "speech/compute_backend.hpp"

namespace zarvo::speech {

inline constexpr std::string_view kWhisperCppRelease = "1.8.3";

struct EngineDescriptor {
  ComputeBackend backend = ComputeBackend::cpu;
  std::string model_id;
  bool multilingual = false;
  std::string whisper_cpp{kWhisperCppRelease};
  std::uint32_t threads = 0;

  bool operator==(const EngineDescriptor&) const = default;
};

struct RecognitionOptions {
  std::optional<std::string> language;  // absent: automatic detection
  std::optional<std::string> initial_prompt;
  std::uint32_t threads = 1;
  bool translate = false;
  bool no_timestamps = false;
};

struct Transcription {
  std::string text;
  std::optional<std::string> language;
};

// 16 kHz mono samples, shared read-only with a running recognition.
using Samples = std::shared_ptr<const std::vector<float>>;

// A loaded recogniser, shared by whoever uses it and freed with the last
// holder; usable from several tasks at once. The awaitables never block the
// runtime: the work runs on the blocking pool.
class Recognizer {
 public:
  virtual ~Recognizer() = default;
  virtual EngineDescriptor descriptor() const = 0;
  virtual asio::awaitable<Result<void>> warm_up() = 0;
  virtual asio::awaitable<Result<Transcription>> transcribe(Samples samples, RecognitionOptions options,
                                                            CancelToken cancel) = 0;
};

}  // namespace zarvo::speech
