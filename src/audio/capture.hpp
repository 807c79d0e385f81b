#pragma once
// A running microphone capture: the device's blocks are mixed to mono with the
// gain, metered and queued on the stream thread; the owner drains them at
// 16 kHz whenever it likes. One owner at a time; the handle is moved, never
// shared.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/level_meter.hpp"
#include "audio/resampler.hpp"
#include "audio/sample_ring.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "platform/audio_host.hpp"

namespace zarvo::audio {

inline constexpr std::uint32_t kRingSeconds = 30;
inline constexpr std::uint32_t kMinDeviceRate = 4000;
inline constexpr std::uint32_t kMaxDeviceRate = 384000;

// Lives on the stream thread; only the data callback touches it.
struct CaptureCallbackState {
  CaptureCallbackState(SampleRing::Producer ring_producer, std::shared_ptr<LevelMeter> level_meter, float input_gain,
                       std::uint16_t channel_count);

  std::vector<float> scratch;
  SampleRing::Producer producer;
  std::shared_ptr<LevelMeter> meter;
  float gain;
  std::uint16_t channels;
};

// Converts, mixes down and hands the block on; one instance per accepted
// sample type (i16, u16, f32).
template <class Sample>
void capture_callback(CaptureCallbackState& state, std::span<const Sample> interleaved);
// Level, counters and ring: the common second half of every data callback.
void capture_block(CaptureCallbackState& state);
void capture_error_callback(const platform::StreamError& error);

class AudioCapture {
 public:
  AudioCapture(std::unique_ptr<platform::AudioStream> stream, std::string device_name, SampleRing::Consumer consumer,
               std::shared_ptr<LevelMeter> meter, std::uint32_t sample_rate, std::uint16_t channels);
  AudioCapture(AudioCapture&&) = default;
  AudioCapture& operator=(AudioCapture&&) = default;
  // The stream goes first, so no callback outlives the rest.
  ~AudioCapture() { stream_.reset(); }

  const std::shared_ptr<LevelMeter>& meter() const { return meter_; }
  const std::string& device_name() const { return device_name_; }
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }

 private:
  friend std::size_t drain_capture(AudioCapture& capture, std::vector<float>& out);
  friend void finish_capture(AudioCapture& capture, std::vector<float>& out);

  std::unique_ptr<platform::AudioStream> stream_;
  Resampler resampler_;
  std::string device_name_;
  SampleRing::Consumer consumer_;
  std::shared_ptr<LevelMeter> meter_;
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
};

// Opens the input device of exactly this name, or the default device when
// none is given, and starts its stream in the device's own configuration.
Result<AudioCapture> start_capture(platform::AudioHost& host, const std::optional<std::string>& device_name,
                                   float gain);

// Appends everything delivered so far, at 16 kHz; the count appended.
std::size_t drain_capture(AudioCapture& capture, std::vector<float>& out);

// The end of a recording: last drain and the resampler's tail. The stream
// runs on until the capture goes; closing it waits for the sound server, so
// the owner may close it where nobody waits for it.
void finish_capture(AudioCapture& capture, std::vector<float>& out);

// Stops the stream without draining; what is still queued is lost.
void drop_audio_capture(AudioCapture&& capture);

}  // namespace zarvo::audio
