#pragma once
// The microphone and the signal tones as the session uses them.

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/signal_tone_set.hpp"
#include "base/cancel_token.hpp"
#include "base/result.hpp"
#include "core/config/settings.hpp"

namespace zarvo::audio {

// A running capture; destroying it stops the input stream.
class Capture {
 public:
  virtual ~Capture() = default;
  virtual const std::string& device_name() const = 0;
  virtual std::uint32_t sample_rate() const = 0;
  virtual std::uint16_t channels() const = 0;
  // Samples dropped because the capture's own buffer was full.
  virtual std::uint64_t lost_samples() const = 0;
  // Appends what was recorded since the last call, as 16 kHz mono; never
  // blocks. Gives the number of samples added.
  virtual Result<std::size_t> drain(std::vector<float>& samples) = 0;
  // At the stop, after the last drain: appends what the resampler holds.
  virtual void finish(std::vector<float>& samples) = 0;
  // Starts the "audio_level" events, which end when `stop` fires.
  virtual void spawn_level_task(CancelToken stop) = 0;
};

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  // None as the device: the default input device. Opening it waits for the
  // sound server, on the blocking pool.
  virtual asio::awaitable<Result<std::unique_ptr<Capture>>> start_capture(std::optional<std::string> device,
                                                                          float gain) = 0;
  // Plays on a thread of its own and returns at once.
  virtual void play_signal_tone(SignalToneKind tone, core::SignalToneSet set) = 0;
};

}  // namespace zarvo::audio
