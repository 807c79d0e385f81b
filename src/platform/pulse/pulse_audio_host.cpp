/*
 * Lists the sound server's devices and wraps them for the audio host interface. Each query opens
 * its own connection, asks for the server's defaults and then for its sources or sinks, and closes
 * the connection again. The callbacks run on the connection's loop thread and fill a Listing on
 * the waiting caller's stack, then signal the loop to wake it. The resulting devices are plain
 * snapshots that open a new connection when a stream is built.
 */
#include "platform/pulse/pulse_audio_host.hpp"

#include <optional>

#include "platform/pulse/pulse_connection.hpp"
#include "platform/pulse/pulse_stream.hpp"

namespace zarvo::platform::pulse {
namespace {

// The shared-mode view of a device: the server converts any format for its
// clients, so a 16-bit device is offered as 16-bit and every other as float.
StreamConfig shared_mode_config(const pa_sample_spec& spec) {
  // Either byte order counts as 16-bit, since the stream is opened in the machine's own order and
  // the server converts. A 24-bit device, for example, is offered as f32.
  const bool sixteen_bit = spec.format == PA_SAMPLE_S16LE || spec.format == PA_SAMPLE_S16BE;
  return {spec.rate, spec.channels, sixteen_bit ? SampleFormat::i16 : SampleFormat::f32};
}

// Holds what the server said at listing time and no connection, so a device may have gone by the
// time a stream is built; that shows up as a build error.
class PulseDevice final : public AudioDevice {
 public:
  explicit PulseDevice(PulseDeviceInfo info) : info_(std::move(info)) {}

  std::expected<std::string, DeviceError> name() const override { return info_.description; }

  std::expected<StreamConfig, DeviceError> default_input_config() const override {
    if (!info_.is_source) return std::unexpected(DeviceError{"Das Gerät nimmt nicht auf"});
    return shared_mode_config(info_.sample_spec);
  }

  std::expected<StreamConfig, DeviceError> default_output_config() const override {
    if (info_.is_source) return std::unexpected(DeviceError{"Das Gerät gibt nicht wieder"});
    return shared_mode_config(info_.sample_spec);
  }

  std::expected<std::unique_ptr<AudioStream>, BuildStreamError> build_input_stream(const StreamConfig& config,
                                                                                   InputCallback on_data,
                                                                                   ErrorCallback on_error) override {
    return open_record_stream(info_, config, std::move(on_data), std::move(on_error));
  }

  std::expected<std::unique_ptr<AudioStream>, BuildStreamError> build_output_stream(const StreamConfig& config,
                                                                                    OutputCallback on_data,
                                                                                    ErrorCallback on_error) override {
    return open_playback_stream(info_, config, std::move(on_data), std::move(on_error));
  }

 private:
  PulseDeviceInfo info_;
};

// Filled under the loop lock. The loop pointer is there for the callbacks and must not be used
// once list_devices() has returned, because the connection that owns it is closed by then.
struct Listing {
  pa_threaded_mainloop* loop;
  std::vector<PulseDeviceInfo> devices;
  std::string default_source;
  std::string default_sink;
};

// One template serves both pa_source_info and pa_sink_info, which name these fields alike. The
// strings are copied because the server's structures last no longer than the callback.
template <class Info>
PulseDeviceInfo device_info(const Info& info, bool is_source) {
  return {is_source, info.name, info.description != nullptr ? info.description : info.name, info.sample_spec,
          info.channel_map};
}

// Runs once for each source and a last time with eol set, negative on an error. That last call
// carries no info, so eol has to be tested first.
void on_source(pa_context*, const pa_source_info* info, int eol, void* raw) {
  auto* listing = static_cast<Listing*>(raw);
  if (eol != 0) {
    signal_loop(listing->loop);
    return;
  }
  // A source with a valid index here is the monitor of a sink, not a microphone.
  if (info->monitor_of_sink == PA_INVALID_INDEX) listing->devices.push_back(device_info(*info, true));
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* raw) {
  auto* listing = static_cast<Listing*>(raw);
  if (eol != 0) {
    signal_loop(listing->loop);
    return;
  }
  listing->devices.push_back(device_info(*info, false));
}

void on_server(pa_context*, const pa_server_info* info, void* raw) {
  auto* listing = static_cast<Listing*>(raw);
  // Info is null when the query failed; the defaults then stay empty, and the waiting thread still
  // has to be woken.
  if (info != nullptr) {
    listing->default_source = info->default_source_name != nullptr ? info->default_source_name : "";
    listing->default_sink = info->default_sink_name != nullptr ? info->default_sink_name : "";
  }
  signal_loop(listing->loop);
}

// One fresh look at the server: its defaults and its sources or sinks.
std::expected<Listing, DeviceError> list_devices(bool sources) {
  auto connection = PulseConnection::open();
  if (!connection) return std::unexpected(DeviceError{connection.error().detail()});
  Listing listing{(*connection)->loop(), {}, {}, {}};
  // Declared after the connection, so it is released first: the connection's destructor takes the
  // lock itself and joins the loop thread, which a lock still held would block.
  PulseConnection::Lock lock(**connection);
  pa_context* context = (*connection)->context();
  if (!(*connection)->wait_for(pa_context_get_server_info(context, on_server, &listing)))
    return std::unexpected(DeviceError{(*connection)->last_error()});
  pa_operation* listed = sources ? pa_context_get_source_info_list(context, on_source, &listing)
                                 : pa_context_get_sink_info_list(context, on_sink, &listing);
  if (!(*connection)->wait_for(listed)) return std::unexpected(DeviceError{(*connection)->last_error()});
  return listing;
}

// Matches on the server's identifier, not on the shown description. Gives null when the server
// cannot be asked or when no listed device is the default, as when the default source is a
// monitor, which on_source() leaves out.
std::shared_ptr<AudioDevice> find_default(bool sources) {
  auto listing = list_devices(sources);
  if (!listing) return nullptr;
  const std::string& wanted = sources ? listing->default_source : listing->default_sink;
  for (auto& device : listing->devices)
    if (device.server_name == wanted) return std::make_shared<PulseDevice>(std::move(device));
  return nullptr;
}

}  // namespace

// Passes on a failed listing as an error, where the default-device lookups give null.
std::expected<std::vector<std::shared_ptr<AudioDevice>>, DeviceError> PulseAudioHost::input_devices() {
  auto listing = list_devices(true);
  TRY(listing);
  std::vector<std::shared_ptr<AudioDevice>> devices;
  for (auto& device : listing->devices) devices.push_back(std::make_shared<PulseDevice>(std::move(device)));
  return devices;
}

std::shared_ptr<AudioDevice> PulseAudioHost::default_input_device() { return find_default(true); }

std::shared_ptr<AudioDevice> PulseAudioHost::default_output_device() { return find_default(false); }

}  // namespace zarvo::platform::pulse

namespace zarvo::platform {

// Built on the first call, which the language makes safe across threads, and shared by all
// callers.
AudioHost& system_audio_host() {
  static pulse::PulseAudioHost host;
  return host;
}

}  // namespace zarvo::platform
