#pragma once
// Playing one decoded clip on the default output device: 40 ms of silence,
// the clip resampled by linear interpolation, then 160 ms of silence before
// the clip counts as done.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "platform/audio_host.hpp"

namespace zarvo::audio {

inline constexpr std::chrono::seconds kPlaybackLimit{2};

// Owned by the output callback while the stream plays; only `done` is read
// from the playing thread.
struct TonePlayback {
  TonePlayback(std::vector<float> clip_samples, std::uint32_t clip_sample_rate, const platform::StreamConfig& device);

  // The value of the next frame, written to every channel of it.
  float next_value();

  std::vector<float> samples;
  std::uint32_t clip_rate;
  std::atomic<bool> done{false};
  double position = 0.0;
  double step;
  std::uint16_t channels;
  std::uint32_t lead_in;
  std::uint32_t tail;
};

// Fills an interleaved output buffer; a partial frame at the end is filled
// the same way. One instance per served sample type (f32, i16, u16).
template <class Sample>
void tone_callback(TonePlayback& playback, std::span<Sample> buffer);
void tone_error_callback(const platform::StreamError& error);

// Decodes the WAV bytes, plays them once on the default output device and
// waits until done or kPlaybackLimit has passed on `clock`; the error is a
// German text for the log.
Result<void> play_clip(platform::AudioHost& host, const Clock& clock, std::span<const std::uint8_t> wav);

}  // namespace zarvo::audio
