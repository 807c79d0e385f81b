#pragma once
// Voice-activity detection with the Silero model, computed by the program
// itself exactly as whisper.cpp 1.8.3 computes it, so that a detection can
// follow a recording chunk by chunk while the user still speaks: finds the
// stretch of a recording that holds speech.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "speech/silero_net.hpp"
#include "speech/stopwatch.hpp"
#include "speech/vad_segments.hpp"

namespace zarvo::speech {

// Sample positions at 16 kHz; start <= end <= number of samples.
struct SpeechRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const SpeechRange&) const = default;
};

// One detection over a recording that arrives piece by piece. Its calls
// block; one at a time.
class SpeechDetection {
 public:
  virtual ~SpeechDetection() = default;
  // The next samples of the recording, in pieces of any length.
  virtual void feed(std::span<const float> samples) = 0;
  // After the last piece: the last partial chunk, padded with silence, and
  // all segments folded into one range; none when nothing was said. The
  // time logged is the time since `since`.
  virtual std::optional<SpeechRange> finish(const Stopwatch& since) = 0;
};

// What the session asks of voice-activity detection.
class VoiceActivityModel {
 public:
  virtual ~VoiceActivityModel() = default;
  virtual std::unique_ptr<SpeechDetection> start_detection(float sensitivity) const = 0;
};

// The loaded Silero network; any number of detections share it.
class VadModel final : public VoiceActivityModel {
 public:
  explicit VadModel(SileroWeights weights) : weights_(std::move(weights)) {}
  std::unique_ptr<SpeechDetection> start_detection(float sensitivity) const override;
  const SileroWeights& weights() const { return weights_; }

 private:
  SileroWeights weights_;
};

// The detection runs on the calling thread alone.
inline constexpr int kVadThreads = 1;

SegmentRules vad_segment_rules(float sensitivity);
// A segment time in centiseconds as a sample position within the recording.
std::uint64_t centiseconds_to_sample(float centiseconds, std::size_t samples);
// All segments (start and end in centiseconds) folded into one range from the
// earliest speech to the latest.
std::optional<SpeechRange> speech_range_of(std::span<const std::pair<float, float>> segments, std::size_t samples);

// Blocking; for the blocking pool.
Result<std::shared_ptr<VadModel>> vad_load(const std::filesystem::path& path);
// One detection over a whole recording at once.
std::optional<SpeechRange> vad_detect(const VoiceActivityModel& model, std::span<const float> samples,
                                      float sensitivity);

}  // namespace zarvo::speech
