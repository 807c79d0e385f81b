/*
 * Records and plays through the sound server, each stream on a connection of its own.
 * open_stream() connects, connect() sets up a corked stream and waits until the server has
 * accepted it, and play() uncorks it. From then on the loop thread calls back: arriving blocks go
 * to the input callback, and requests for data are filled by the output callback. Dropouts and a
 * later failure of the stream go to the error callback. The loop lock guards the state shared
 * between the caller and that thread.
 */
#include "platform/pulse/pulse_stream.hpp"

#include <optional>

#include "base/result.hpp"
#include "platform/pulse/pulse_audio_host.hpp"

namespace zarvo::platform::pulse {
namespace {

// About one shared-mode period: blocks of 10 ms arrive, and playback keeps
// only 40 ms queued so "done" means the clip has really been heard.
constexpr std::uint64_t kRecordFragmentUs = 10'000;
// At 48000 Hz with two float channels a second is 384000 bytes, so this comes to 15360 bytes and
// the 10 ms request below to 3840.
constexpr std::uint64_t kPlaybackTargetUs = 40'000;
constexpr std::uint64_t kPlaybackRequestUs = 10'000;

// Both formats are in the machine's own byte order, so blocks can be read and written in place as
// samples. Any other format makes connect() fail before a stream exists.
std::optional<pa_sample_format_t> server_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::i16: return PA_SAMPLE_S16NE;
    case SampleFormat::f32: return PA_SAMPLE_FLOAT32NE;
    default: return std::nullopt;
  }
}

BuildErrorKind build_error_kind(int code) {
  switch (code) {
    case PA_ERR_BUSY: return BuildErrorKind::device_busy;
    case PA_ERR_NOENTITY: return BuildErrorKind::device_not_available;
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY: return BuildErrorKind::permission_denied;
    default: return BuildErrorKind::other;
  }
}

// The data and error callbacks run on the loop thread with the loop lock held, so they should
// return quickly. They must not destroy the stream, as that would have the loop thread join
// itself.
class PulseStream final : public AudioStream {
 public:
  PulseStream(std::unique_ptr<PulseConnection> connection, std::variant<InputCallback, OutputCallback> on_data,
              ErrorCallback on_error)
      : connection_(std::move(connection)), on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}

  ~PulseStream() override {
    if (stream_ != nullptr) {
      PulseConnection::Lock lock(*connection_);
      // The loop thread keeps running until connection_ is destroyed, which happens after
      // on_error_ and on_data_ are gone. Clearing the callbacks under the lock makes sure that
      // none of them reaches this object in between.
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
      pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    // The connection goes next and joins the loop thread.
  }

  std::expected<void, BuildStreamError> connect(const PulseDeviceInfo& device, const StreamConfig& config) {
    const auto format = server_format(config.format);
    if (!format)
      return std::unexpected(BuildStreamError{
          BuildErrorKind::other, "Format " + std::string(sample_format_name(config.format)) + " wird nicht geboten"});
    const pa_sample_spec spec{*format, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
    pa_channel_map map = device.channel_map;
    // The device's own channel map fits only the same number of channels: a mono stream on a
    // stereo device gets the default map for one channel.
    if (map.channels != spec.channels) pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);

    // Held to the end, so no callback can run between the setup steps; wait_until() gives it up
    // while it sleeps.
    PulseConnection::Lock lock(*connection_);
    stream_ = pa_stream_new(connection_->context(), device.is_source ? "Aufnahme" : "Signalton", &spec, &map);
    if (stream_ == nullptr) return std::unexpected(current_error());
    pa_stream_set_state_callback(stream_, on_state, this);
    // Corked, so no audio flows before play(). With adjusted latency the server tunes the device
    // as well, so that the sizes below stand for the whole delay and not just for this stream's
    // buffer.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    // The largest value in a field leaves the choice to the server; each direction sets just the
    // fields it cares about.
    pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1)};
    int connected = 0;
    if (device.is_source) {
      attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kRecordFragmentUs, &spec));
      pa_stream_set_read_callback(stream_, on_readable, this);
      connected = pa_stream_connect_record(stream_, device.server_name.c_str(), &attributes, flags);
    } else {
      attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kPlaybackTargetUs, &spec));
      attributes.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kPlaybackRequestUs, &spec));
      pa_stream_set_write_callback(stream_, on_writable, this);
      // Set for playback alone; a recording learns of lost data from the holes that on_readable()
      // finds.
      pa_stream_set_overflow_callback(stream_, on_xrun, this);
      pa_stream_set_underflow_callback(stream_, on_xrun, this);
      connected = pa_stream_connect_playback(stream_, device.server_name.c_str(), &attributes, flags, nullptr, nullptr);
    }
    if (connected < 0) return std::unexpected(current_error());
    pa_stream* stream = stream_;
    const bool settled = connection_->wait_until([stream] {
      const pa_stream_state_t state = pa_stream_get_state(stream);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) return std::unexpected(current_error());
    // Set after the wait, so that a failure while connecting is returned from here and not also
    // reported through on_error_.
    ready_ = true;
    return {};
  }

  std::expected<void, DeviceError> play() override {
    PulseConnection::Lock lock(*connection_);
    // The callback writes to these locals, which is sound because wait_for() does not return
    // before the operation has ended or been cancelled. Starting at 0 makes an operation that
    // ended without its callback count as failed.
    int succeeded = 0;
    Completion completion{connection_->loop(), &succeeded};
    if (!connection_->wait_for(pa_stream_cork(stream_, 0, on_success, &completion)) || succeeded == 0)
      return std::unexpected(DeviceError{connection_->last_error()});
    return {};
  }

 private:
  struct Completion {
    pa_threaded_mainloop* loop;
    int* succeeded;
  };

  BuildStreamError current_error() const {
    const int code = pa_context_errno(connection_->context());
    return {build_error_kind(code), pa_strerror(code)};
  }

  void report(StreamErrorKind kind, std::optional<std::string> text) { on_error_(StreamError{kind, std::move(text)}); }

  static void on_success(pa_stream*, int success, void* raw) {
    auto* completion = static_cast<Completion*>(raw);
    *completion->succeeded = success;
    signal_loop(completion->loop);
  }

  static void on_state(pa_stream* stream, void* raw) {
    auto* self = static_cast<PulseStream*>(raw);
    // The signal below is sent for each change of state, since connect() waits on it; the report
    // is for streams that were already running.
    if (self->ready_ && pa_stream_get_state(stream) == PA_STREAM_FAILED)
      self->report(StreamErrorKind::BackendError, self->connection_->last_error());
    signal_loop(self->connection_->loop());
  }

  static void on_xrun(pa_stream*, void* raw) { static_cast<PulseStream*>(raw)->report(StreamErrorKind::Xrun, {}); }

  static void on_readable(pa_stream* stream, std::size_t, void* raw) {
    auto* self = static_cast<PulseStream*>(raw);
    // The outer variant holds the direction, the inner one the sample type. The direction is sure
    // to match, as the two open functions check it; the sample type is taken from the callback, so
    // callers must pass one that agrees with config.format.
    const auto& callback = std::get<InputCallback>(self->on_data_);
    const void* data = nullptr;
    std::size_t bytes = 0;
    // Empties the buffer, as several fragments may be waiting. Zero bytes means nothing is left,
    // and then there is nothing to drop either.
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
      // A hole: the server dropped what the stream could not take in time.
      if (data == nullptr)
        self->report(StreamErrorKind::Xrun, std::nullopt);
      else
        std::visit([&](const auto& deliver) { deliver_block(deliver, data, bytes); }, callback);
      // Needed for a hole too, or the next peek would return it again. The data is invalid from
      // here on, so the callback must copy what it wants to keep.
      pa_stream_drop(stream);
    }
  }

  template <class Sample>
  static void deliver_block(const std::function<void(std::span<const Sample>)>& deliver, const void* data,
                            std::size_t bytes) {
    // Counts samples over all channels: 3840 bytes of float are 960 samples, or 480 stereo frames.
    deliver(std::span<const Sample>(static_cast<const Sample*>(data), bytes / sizeof(Sample)));
  }

  static void on_writable(pa_stream* stream, std::size_t requested, void* raw) {
    auto* self = static_cast<PulseStream*>(raw);
    const auto& callback = std::get<OutputCallback>(self->on_data_);
    void* data = nullptr;
    std::size_t bytes = requested;
    // Goes in as the size wanted and comes back as the size of the server's buffer, which may
    // differ; the block is filled and written with the returned size.
    if (pa_stream_begin_write(stream, &data, &bytes) < 0 || data == nullptr) return;
    std::visit([&](const auto& fill) { fill_block(fill, data, bytes); }, callback);
    // The whole block is sent, so the output callback has to fill all of its span, with silence
    // where it has no sound. No free function is given because the memory came from
    // pa_stream_begin_write().
    pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
  }

  template <class Sample>
  static void fill_block(const std::function<void(std::span<Sample>)>& fill, void* data, std::size_t bytes) {
    fill(std::span<Sample>(static_cast<Sample*>(data), bytes / sizeof(Sample)));
  }

  // Declared first and so destroyed last: the stream must be let go while its context and loop
  // still exist.
  std::unique_ptr<PulseConnection> connection_;
  std::variant<InputCallback, OutputCallback> on_data_;
  ErrorCallback on_error_;
  pa_stream* stream_ = nullptr;
  bool ready_ = false;
};

// If connect() fails, the half-built stream is taken down by its destructor, along with the
// connection.
std::expected<std::unique_ptr<AudioStream>, BuildStreamError> open_stream(
    const PulseDeviceInfo& device, const StreamConfig& config, std::variant<InputCallback, OutputCallback> on_data,
    ErrorCallback on_error) {
  auto connection = PulseConnection::open();
  if (!connection) return std::unexpected(BuildStreamError{BuildErrorKind::other, connection.error().detail()});
  auto stream = std::make_unique<PulseStream>(std::move(*connection), std::move(on_data), std::move(on_error));
  TRY(stream->connect(device, config));
  return stream;
}

}  // namespace

// The check ties the device's direction to the callback's: connect() picks the handlers by
// is_source, and with the wrong kind of callback std::get would throw on the loop thread.
std::expected<std::unique_ptr<AudioStream>, BuildStreamError> open_record_stream(const PulseDeviceInfo& device,
                                                                                 const StreamConfig& config,
                                                                                 InputCallback on_data,
                                                                                 ErrorCallback on_error) {
  if (!device.is_source) return std::unexpected(BuildStreamError{BuildErrorKind::other, "Das Gerät nimmt nicht auf"});
  return open_stream(device, config, std::move(on_data), std::move(on_error));
}

std::expected<std::unique_ptr<AudioStream>, BuildStreamError> open_playback_stream(const PulseDeviceInfo& device,
                                                                                   const StreamConfig& config,
                                                                                   OutputCallback on_data,
                                                                                   ErrorCallback on_error) {
  if (device.is_source) return std::unexpected(BuildStreamError{BuildErrorKind::other, "Das Gerät gibt nicht wieder"});
  return open_stream(device, config, std::move(on_data), std::move(on_error));
}

}  // namespace zarvo::platform::pulse
