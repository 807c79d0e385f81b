#pragma once
// Ends a toggled recording once the speaker has stopped: frames of 20 ms are
// judged loud or quiet by their RMS, and a run of quiet frames after speech
// was heard reaches the limit.

#include <cstdint>
#include <span>
#include <vector>

namespace zarvo::session {

class SilenceDetector {
 public:
  static constexpr std::size_t kFrameSamples = 320;

  // `silence_ms` is the pause that ends the recording; `sensitivity` is
  // clamped to 0..1.
  SilenceDetector(std::uint32_t silence_ms, float sensitivity);

  // Judges the whole frames the samples complete (a partial frame is carried
  // over to the next call). True once the pause after speech is long enough.
  bool feed(std::span<const float> samples);

  std::uint64_t silent_samples() const { return silent_; }
  bool heard() const { return heard_; }
  float threshold_quiet() const { return thresholds_[0]; }
  float threshold_speaking() const { return thresholds_[1]; }
  std::size_t carried_samples() const { return frame_.size(); }

 private:
  void judge(std::span<const float> frame);

  std::vector<float> frame_;
  std::uint64_t limit_;
  std::uint64_t silent_ = 0;
  float thresholds_[2];
  bool speaking_ = false;
  bool heard_ = false;
};

}  // namespace zarvo::session
