/*
 * Opens an input device and carries its samples from the stream thread to the owner. start_capture
 * checks the configuration, then builds the ring, the meter and a data callback for the device's
 * sample format, and starts the stream. From then on each block runs through capture_callback and
 * capture_block into the ring, while the owner calls drain_capture to empty it through the
 * resampler. The two sides share the ring and the LevelMeter. finish_capture comes last, because
 * it flushes the resampler.
 */
#include "audio/capture.hpp"

#include <array>

#include "base/log.hpp"
#include "base/result.hpp"

namespace zarvo::audio {
namespace {

constexpr std::size_t kScratchCapacity = 16384;
constexpr std::size_t kDrainChunk = 4096;
constexpr std::string_view kUnknownDevice = "Unbekannt";

// Maps -32768 to -1.0 and 32767 to just under 1.0.
float to_float(std::int16_t sample) { return static_cast<float>(sample) * (1.0f / 32768.0f); }
// Unsigned samples have their zero at 32768, so 0 becomes -1.0 and 32768 becomes 0.0. Widening to
// 32 bits first keeps the difference signed.
float to_float(std::uint16_t sample) {
  return static_cast<float>(static_cast<std::int32_t>(sample) - 32768) * (1.0f / 32768.0f);
}
float to_float(float sample) { return sample; }

AppError audio_error(std::string detail) { return AppError(ErrorKind::audio, std::move(detail)); }

// A given name must match exactly and the first match wins; there is no fallback to the default
// device. Devices whose name cannot be read are passed over, so one of them does not end the
// search.
Result<std::shared_ptr<platform::AudioDevice>> find_input_device(platform::AudioHost& host,
                                                                 const std::optional<std::string>& name) {
  if (!name) {
    auto device = host.default_input_device();
    if (!device) return fail(AppError(ErrorKind::no_input_device));
    return device;
  }
  auto devices = host.input_devices();
  if (!devices) return fail(audio_error("Geräte nicht abfragbar: " + devices.error().text));
  for (auto& device : *devices) {
    auto device_name = device->name();
    if (device_name && *device_name == *name) return device;
  }
  return fail(AppError(ErrorKind::input_device_unavailable, *name));
}

// The rate sizes the ring and sets up the resampler, so it is checked before either exists. Both
// limits are themselves accepted.
Result<platform::StreamConfig> checked_input_config(const platform::AudioDevice& device) {
  auto config = device.default_input_config();
  if (!config) return fail(audio_error("Format nicht abfragbar: " + config.error().text));
  if (config->sample_rate == 0) return fail(audio_error("Abtastrate 0 ist ungültig"));
  if (config->sample_rate < kMinDeviceRate || config->sample_rate > kMaxDeviceRate)
    return fail(audio_error("Abtastrate " + std::to_string(config->sample_rate) +
                            " Hz liegt ausserhalb des unterstützten Bereichs"));
  return *config;
}

// The sample type in the std::function decides which blocks the callback takes. std::function
// needs a copyable target, which the shared_ptr provides, and copies of the callback then work on
// one state.
template <class Sample>
platform::InputCallback callback_for(std::shared_ptr<CaptureCallbackState> state) {
  return std::function<void(std::span<const Sample>)>(
      [state = std::move(state)](std::span<const Sample> block) { capture_callback(*state, block); });
}

std::optional<platform::InputCallback> data_callback(platform::SampleFormat format,
                                                     std::shared_ptr<CaptureCallbackState> state) {
  switch (format) {
    case platform::SampleFormat::i16: return callback_for<std::int16_t>(std::move(state));
    case platform::SampleFormat::u16: return callback_for<std::uint16_t>(std::move(state));
    case platform::SampleFormat::f32: return callback_for<float>(std::move(state));
    default: return std::nullopt;
  }
}

// Only the general case at the end carries the host's own text; the three known kinds have fixed
// meanings for the user.
AppError build_error(const platform::BuildStreamError& error) {
  switch (error.kind) {
    case platform::BuildErrorKind::device_busy:
      return audio_error("Das Mikrofon wird von einer anderen Anwendung belegt.");
    case platform::BuildErrorKind::device_not_available: return AppError(ErrorKind::no_input_device);
    case platform::BuildErrorKind::permission_denied: return AppError(ErrorKind::microphone_access_denied);
    case platform::BuildErrorKind::other: break;
  }
  return audio_error("Audiostrom nicht aufbaubar: " + error.text);
}

}  // namespace

CaptureCallbackState::CaptureCallbackState(SampleRing::Producer ring_producer, std::shared_ptr<LevelMeter> level_meter,
                                           float input_gain, std::uint16_t channel_count)
    : producer(std::move(ring_producer)), meter(std::move(level_meter)), gain(input_gain), channels(channel_count) {
  // Reserved here because clear() keeps the capacity: blocks of up to 16384 frames then need no
  // allocation on the stream thread.
  scratch.reserve(kScratchCapacity);
}

template <class Sample>
void capture_callback(CaptureCallbackState& state, std::span<const Sample> interleaved) {
  state.scratch.clear();
  if (state.channels == 1) {
    for (Sample sample : interleaved) state.scratch.push_back(to_float(sample) * state.gain);
  } else {
    const std::size_t channels = state.channels;
    // Averaging and gain in one factor: with two channels and gain 2.0 it is 1.0, so samples 0.25
    // and 0.5 give 0.75, which is their mean 0.375 doubled.
    const float factor = state.gain / static_cast<float>(channels);
    // An incomplete frame at the end is left out: 7 samples on two channels give 3 frames.
    for (std::size_t frame = 0; frame + channels <= interleaved.size(); frame += channels) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < channels; ++c) sum += to_float(interleaved[frame + c]);
      state.scratch.push_back(sum * factor);
    }
  }
  capture_block(state);
}

// The template's body is in this file, so other files can link only against the sample types
// instantiated here. A new format needs a line here, a to_float overload and a case in
// data_callback.
template void capture_callback<std::int16_t>(CaptureCallbackState&, std::span<const std::int16_t>);
template void capture_callback<std::uint16_t>(CaptureCallbackState&, std::span<const std::uint16_t>);
template void capture_callback<float>(CaptureCallbackState&, std::span<const float>);

// Expects the mono block in scratch. The level and the received count are updated before the push,
// so they also cover blocks that the ring refuses.
void capture_block(CaptureCallbackState& state) {
  const std::uint64_t frames = state.scratch.size();
  state.meter->level.store(block_level(state.scratch), std::memory_order_relaxed);
  state.meter->received.fetch_add(frames, std::memory_order_relaxed);
  // A refused block counts as lost in full; received minus dropped is what went into the ring.
  if (!state.producer.push_block(state.scratch)) state.meter->dropped.fetch_add(frames, std::memory_order_relaxed);
}

// Only logs; the capture is not stopped from here. An xrun is a mere gap in the sound and stays at
// debug level.
void capture_error_callback(const platform::StreamError& error) {
  if (error.kind == platform::StreamErrorKind::Xrun) {
    log::debug(kCaptureLogTarget, "Aussetzer im Audiostrom", {{"error", error.message()}});
    return;
  }
  log::error(kCaptureLogTarget, "Fehler im Audiostrom",
             {{"error", error.message()}, {"kind", platform::stream_error_kind_name(error.kind)}});
}

AudioCapture::AudioCapture(std::unique_ptr<platform::AudioStream> stream, std::string device_name,
                           SampleRing::Consumer consumer, std::shared_ptr<LevelMeter> meter, std::uint32_t sample_rate,
                           std::uint16_t channels)
    : stream_(std::move(stream)), resampler_(sample_rate), device_name_(std::move(device_name)),
      consumer_(std::move(consumer)), meter_(std::move(meter)), sample_rate_(sample_rate), channels_(channels) {}

Result<AudioCapture> start_capture(platform::AudioHost& host, const std::optional<std::string>& device_name,
                                   float gain) {
  auto device = find_input_device(host, device_name);
  TRY(device);
  // A default device without a readable name can still record; it just goes by the placeholder.
  const std::string name = (*device)->name().value_or(std::string(kUnknownDevice));

  auto config = checked_input_config(**device);
  TRY(config);

  // The ring holds mono samples, so the channel count does not enter: 48000 Hz for 30 seconds
  // makes 1440000 places.
  auto [producer, consumer] = SampleRing::create(static_cast<std::size_t>(config->sample_rate) * kRingSeconds);
  auto meter = std::make_shared<LevelMeter>();
  auto on_data = data_callback(
      config->format, std::make_shared<CaptureCallbackState>(std::move(producer), meter, gain, config->channels));
  // Checked before the stream is built, since the callback is dereferenced there.
  if (!on_data)
    return fail(
        audio_error("Nicht unterstütztes Audioformat: " + std::string(platform::sample_format_name(config->format))));

  auto stream = (*device)->build_input_stream(*config, std::move(*on_data), capture_error_callback);
  if (!stream) return fail(build_error(stream.error()));
  if (auto started = (*stream)->play(); !started)
    return fail(audio_error("Aufnahme nicht startbar: " + started.error().text));

  log::info(kCaptureLogTarget, "Aufnahme gestartet",
            {{"device", log::Identifying{name}},
             {"sample_rate", config->sample_rate},
             {"channels", config->channels},
             {"format", platform::sample_format_upper_name(config->format)}});
  return AudioCapture(std::move(*stream), name, std::move(consumer), std::move(meter), config->sample_rate,
                      config->channels);
}

// Pops in chunks until the ring runs short. The count returned is measured on the output, so after
// resampling it differs from the number of samples popped.
std::size_t drain_capture(AudioCapture& capture, std::vector<float>& out) {
  const std::size_t before = out.size();
  std::vector<float> chunk(kDrainChunk);
  for (;;) {
    const std::size_t taken = capture.consumer_.pop(chunk);
    if (taken == 0) break;
    const std::span<const float> samples(chunk.data(), taken);
    if (capture.resampler_.passthrough())
      out.insert(out.end(), samples.begin(), samples.end());
    else
      capture.resampler_.push(samples, out);
    // A short chunk means the ring was empty just now. With 10000 samples queued the pops give
    // 4096, 4096 and 1808, and the loop ends without chasing what the stream thread adds
    // meanwhile.
    if (taken < kDrainChunk) break;
  }
  return out.size() - before;
}

// The drain must come before the flush, so that the last queued samples pass through the resampler
// ahead of its tail. At passthrough nothing was pushed into it, so there is no tail to fetch.
void finish_capture(AudioCapture& capture, std::vector<float>& out) {
  drain_capture(capture, out);
  if (!capture.resampler_.passthrough()) capture.resampler_.flush(out);
  log::info(kCaptureLogTarget, "Aufnahme beendet",
            {{"frames", capture.meter_->received.load()}, {"dropped", capture.meter_->dropped.load()}});
}

// The parameter is only a reference; moving into a local makes the stream close when this function
// returns.
void drop_audio_capture(AudioCapture&& capture) { AudioCapture dropped = std::move(capture); }

}  // namespace zarvo::audio
