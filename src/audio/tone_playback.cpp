/*
 * Plays a decoded clip through an output stream that pulls its samples. play_clip builds the
 * shared playback state, opens the stream with a callback for the device's sample format and then
 * polls until done is set or time runs out. The callback asks next_value for one value per frame,
 * which goes through lead-in, clip and tail and finally sets done.
 */
#include "audio/tone_playback.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "audio/wav.hpp"
#include "base/log.hpp"
#include "base/result.hpp"
#include "base/thread_role.hpp"

namespace zarvo::audio {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

template <class Sample>
Sample device_sample(float value);

template <>
float device_sample<float>(float value) {
  return value;
}

template <>
std::int16_t device_sample<std::int16_t>(float value) {
  // Full scale 1.0 becomes 32767; louder values are clamped, as they would not fit the integer.
  return static_cast<std::int16_t>(std::clamp(value * 32767.0f, -32768.0f, 32767.0f));
}

template <>
std::uint16_t device_sample<std::uint16_t>(float value) {
  const auto pattern = static_cast<std::uint16_t>(static_cast<std::int32_t>(value * 32767.0f));
  // Flipping the top bit moves signed zero to the unsigned midpoint: 0.0 gives 32768, 1.0 gives
  // 65535 and -1.0 gives 1.
  return static_cast<std::uint16_t>(pattern ^ 0x8000u);
}

// The callback holds a share of the playback state, which therefore lives as long as the callback
// does.
template <class Sample>
platform::OutputCallback callback_for(std::shared_ptr<TonePlayback> playback) {
  return std::function<void(std::span<Sample>)>(
      [playback = std::move(playback)](std::span<Sample> buffer) { tone_callback(*playback, buffer); });
}

std::optional<platform::OutputCallback> output_callback(platform::SampleFormat format,
                                                        std::shared_ptr<TonePlayback> playback) {
  switch (format) {
    case platform::SampleFormat::f32: return callback_for<float>(std::move(playback));
    case platform::SampleFormat::i16: return callback_for<std::int16_t>(std::move(playback));
    case platform::SampleFormat::u16: return callback_for<std::uint16_t>(std::move(playback));
    default: return std::nullopt;
  }
}

}  // namespace

// The step is the clip samples per device frame: 24 kHz on a 48 kHz device gives 0.5. Lead-in and
// tail count frames, there 1920 and 7680. A rate of 0 is replaced to avoid dividing by it, and a
// channel count of 0 because tone_callback advances by it and would never finish.
TonePlayback::TonePlayback(std::vector<float> clip_samples, std::uint32_t clip_sample_rate,
                           const platform::StreamConfig& device)
    : samples(std::move(clip_samples)), clip_rate(clip_sample_rate),
      step(static_cast<double>(clip_sample_rate) /
           static_cast<double>(device.sample_rate == 0 ? 1 : device.sample_rate)),
      channels(std::max<std::uint16_t>(device.channels, 1)), lead_in(device.sample_rate / 25),
      tail(std::max<std::uint32_t>(static_cast<std::uint32_t>(std::uint64_t{device.sample_rate} * 160 / 1000), 1)) {}

float TonePlayback::next_value() {
  if (lead_in > 0) {
    --lead_in;
    return 0.0f;
  }
  const double index = std::floor(position);
  if (index < static_cast<double>(samples.size())) {
    const auto i = static_cast<std::size_t>(index);
    const float current = samples[i];
    // Past the last sample the clip is taken as 0, so the end slides into silence.
    const float next = i + 1 < samples.size() ? samples[i + 1] : 0.0f;
    // Between samples 0.2 and 0.6 at position 5.25 the value is 0.2 + 0.4 * 0.25 = 0.3.
    const float value = current + (next - current) * static_cast<float>(position - index);
    position += step;
    return value;
  }
  if (tail > 0) --tail;
  // The stream may go on asking after this; it keeps getting silence until play_clip closes it.
  if (tail == 0) done.store(true, std::memory_order_release);
  return 0.0f;
}

template <class Sample>
void tone_callback(TonePlayback& playback, std::span<Sample> buffer) {
  const std::size_t channels = playback.channels;
  for (std::size_t frame = 0; frame < buffer.size(); frame += channels) {
    const Sample value = device_sample<Sample>(playback.next_value());
    // The end is capped at the buffer's size so that a partial last frame is not written past it.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(frame),
              buffer.begin() + static_cast<std::ptrdiff_t>(std::min(frame + channels, buffer.size())), value);
  }
}

// The template's body is visible only here, so the served sample types are instantiated for use
// from elsewhere.
template void tone_callback<float>(TonePlayback&, std::span<float>);
template void tone_callback<std::int16_t>(TonePlayback&, std::span<std::int16_t>);
template void tone_callback<std::uint16_t>(TonePlayback&, std::span<std::uint16_t>);

void tone_error_callback(const platform::StreamError& error) {
  log::debug(kSignaltonLogTarget, "Fehler im Ausgabestrom", {{"error", error.message()}});
}

Result<void> play_clip(platform::AudioHost& host, const Clock& clock, std::span<const std::uint8_t> wav) {
  auto clip = decode_wav(wav);
  TRY(clip);
  auto device = host.default_output_device();
  if (!device) return fail(AppError(ErrorKind::audio, "kein Ausgabegerät"));
  auto config = device->default_output_config();
  if (!config) return fail(AppError(ErrorKind::audio, "Format nicht abfragbar: " + config.error().text));

  auto playback = std::make_shared<TonePlayback>(std::move(clip->samples), clip->sample_rate, *config);
  // An unserved format is turned down here, before a stream is built.
  auto on_data = output_callback(config->format, playback);
  if (!on_data)
    return fail(AppError(ErrorKind::audio, "Ausgabeformat " + platform::sample_format_upper_name(config->format) +
                                               " wird nicht bedient"));
  auto stream = device->build_output_stream(*config, std::move(*on_data), tone_error_callback);
  if (!stream) return fail(AppError(ErrorKind::audio, "Strom nicht aufbaubar: " + stream.error().text));
  if (auto started = (*stream)->play(); !started)
    return fail(AppError(ErrorKind::audio, "nicht startbar: " + started.error().text));

  const auto started_at = clock.now();
  // The limit ends the wait even if the device never calls back; that too counts as success. The
  // acquire load pairs with the release store in next_value.
  while (!playback->done.load(std::memory_order_acquire) && clock.now() - started_at < kPlaybackLimit)
    pause_this_thread(kPollInterval);
  // Drops the stream whether the clip finished or the limit cut it short.
  stream->reset();
  return {};
}

}  // namespace zarvo::audio
