#pragma once
// Voice-activity detection with the Silero model through whisper.cpp, on the
// processor only: finds the stretch of a recording that holds speech.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "base/result.hpp"
#include "speech/whisper_api.hpp"

namespace zarvo::speech {

// Sample positions at 16 kHz; start <= end <= number of samples.
struct SpeechRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const SpeechRange&) const = default;
};

// What the session asks of voice-activity detection.
class VoiceActivityModel {
 public:
  virtual ~VoiceActivityModel() = default;
  // Blocking. None when no speech was found.
  virtual Result<std::optional<SpeechRange>> detect(std::span<const float> samples, float sensitivity) = 0;
};

// One loaded context; detections on it run one at a time.
class VadModel final : public VoiceActivityModel {
 public:
  explicit VadModel(whisper_vad_context* context) : context_(context) {}
  ~VadModel() override { whisper_vad_free(context_); }
  VadModel(const VadModel&) = delete;
  VadModel& operator=(const VadModel&) = delete;

  whisper_vad_context* context() const { return context_; }
  std::mutex& mutex() const { return mutex_; }
  // vad_detect on this model.
  Result<std::optional<SpeechRange>> detect(std::span<const float> samples, float sensitivity) override;

 private:
  whisper_vad_context* context_;
  mutable std::mutex mutex_;
};

// The detection's own thread count, apart from recognition's: the Silero
// model is so small that the library's worker threads spend longer spinning
// and waiting for each other than computing. Measured here (bench/, 10 s of
// speech): 27 ms on one thread, 6 s on two and 110 s on four while the
// machine was busy; on an idle machine more threads gained nothing either.
inline constexpr std::uint32_t kVadThreads = 1;

whisper_vad_context_params vad_context_params(std::uint32_t threads);
whisper_vad_params vad_detection_params(float sensitivity);
// A segment time in centiseconds as a sample position within the recording.
std::uint64_t centiseconds_to_sample(float centiseconds, std::size_t samples);
// All segments (start and end in centiseconds) folded into one range from the
// earliest speech to the latest.
std::optional<SpeechRange> speech_range_of(std::span<const std::pair<float, float>> segments, std::size_t samples);

// Blocking; for the blocking pool.
Result<std::shared_ptr<VadModel>> vad_load(const std::filesystem::path& path, std::uint32_t threads);
Result<std::optional<SpeechRange>> vad_detect(const VadModel& model, std::span<const float> samples, float sensitivity);

}  // namespace zarvo::speech
