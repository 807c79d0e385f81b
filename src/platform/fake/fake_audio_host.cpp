/*
 * Keeps the streams opened on a scripted device in a list that the device owns, while the caller
 * gets a handle pointing into that list. A build call checks that callback and format agree, then
 * adds an entry that stays silent until the handle's play. Dropping the handle removes the entry.
 * The list is guarded by one mutex per device, and raise holds it while the error callbacks run.
 */
#include "platform/fake/fake_audio_host.hpp"

#include <algorithm>

namespace zarvo::platform::fake {
namespace {

// The callback alternative that serves a sample format, or none.
std::optional<std::size_t> callback_index(SampleFormat format) {
  // These are positions in the callback variants and must follow the order of their alternatives,
  // since the build methods compare them with index().
  switch (format) {
    case SampleFormat::i16: return 0;
    case SampleFormat::u16: return 1;
    case SampleFormat::f32: return 2;
    default: return std::nullopt;
  }
}

std::expected<StreamConfig, DeviceError> config_or_error(const std::optional<StreamConfig>& config,
                                                         std::string_view direction) {
  if (!config) return std::unexpected(DeviceError{"Gerät hat keine " + std::string(direction)});
  return *config;
}

}  // namespace

// Shares ownership of the device, so the list entry behind the raw pointer cannot vanish with the
// device while the handle lives.
class FakeAudioDevice::Handle final : public AudioStream {
 public:
  Handle(std::shared_ptr<FakeAudioDevice> device, Stream* stream) : device_(std::move(device)), stream_(stream) {}
  // Takes the device's mutex, so it waits for a callback that another thread is still running
  // under it.
  ~Handle() override { device_->remove(stream_); }

  std::expected<void, DeviceError> play() override {
    std::lock_guard lock(device_->mutex_);
    if (device_->script_.play_error) return std::unexpected(DeviceError{*device_->script_.play_error});
    stream_->playing = true;
    return {};
  }

 private:
  std::shared_ptr<FakeAudioDevice> device_;
  Stream* stream_;
};

std::expected<std::string, DeviceError> FakeAudioDevice::name() const {
  if (!script_.name) return std::unexpected(DeviceError{"Name nicht lesbar"});
  return *script_.name;
}

std::expected<StreamConfig, DeviceError> FakeAudioDevice::default_input_config() const {
  return config_or_error(script_.input_config, "Aufnahmerichtung");
}

std::expected<StreamConfig, DeviceError> FakeAudioDevice::default_output_config() const {
  return config_or_error(script_.output_config, "Wiedergaberichtung");
}

std::expected<std::unique_ptr<AudioStream>, BuildStreamError> FakeAudioDevice::build_input_stream(
    const StreamConfig& config, InputCallback on_data, ErrorCallback on_error) {
  // An empty optional equals no index, so a format without a callback type is refused too. An f32
  // format with the first alternative compares 2 with 0 and fails.
  if (callback_index(config.format) != on_data.index())
    return std::unexpected(BuildStreamError{BuildErrorKind::other, "Format passt nicht zum Rückruf"});
  return add_stream(config, std::move(on_data), std::move(on_error));
}

std::expected<std::unique_ptr<AudioStream>, BuildStreamError> FakeAudioDevice::build_output_stream(
    const StreamConfig& config, OutputCallback on_data, ErrorCallback on_error) {
  if (callback_index(config.format) != on_data.index())
    return std::unexpected(BuildStreamError{BuildErrorKind::other, "Format passt nicht zum Rückruf"});
  return add_stream(config, std::move(on_data), std::move(on_error));
}

std::expected<std::unique_ptr<AudioStream>, BuildStreamError> FakeAudioDevice::add_stream(
    const StreamConfig& config, std::variant<InputCallback, OutputCallback> on_data, ErrorCallback on_error) {
  std::lock_guard lock(mutex_);
  if (script_.build_error) return std::unexpected(*script_.build_error);
  // Entries are held by pointer so that their addresses survive growth of the vector; the handles
  // rely on that.
  streams_.push_back(std::make_unique<Stream>(Stream{config, std::move(on_data), std::move(on_error)}));
  last_config_ = config;
  // Needs a device that a shared_ptr already owns, as add_input and add_output create it.
  return std::make_unique<Handle>(shared_from_this(), streams_.back().get());
}

void FakeAudioDevice::remove(Stream* stream) {
  std::lock_guard lock(mutex_);
  std::erase_if(streams_, [&](const auto& s) { return s.get() == stream; });
}

void FakeAudioDevice::raise(const StreamError& error) {
  std::lock_guard lock(mutex_);
  // The mutex is recursive, so an error callback may ask for open_streams or last_config on the
  // same thread without blocking itself.
  for (auto& stream : streams_)
    if (stream->playing) stream->on_error(error);
}

std::size_t FakeAudioDevice::open_streams() const {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

std::optional<StreamConfig> FakeAudioDevice::last_config() const {
  std::lock_guard lock(mutex_);
  return last_config_;
}

std::shared_ptr<FakeAudioDevice> FakeAudioHost::add_input(FakeDeviceScript script) {
  inputs_.push_back(std::make_shared<FakeAudioDevice>(std::move(script)));
  return inputs_.back();
}

std::shared_ptr<FakeAudioDevice> FakeAudioHost::add_output(FakeDeviceScript script) {
  return std::make_shared<FakeAudioDevice>(std::move(script));
}

std::expected<std::vector<std::shared_ptr<AudioDevice>>, DeviceError> FakeAudioHost::input_devices() {
  if (listing_error_) return std::unexpected(DeviceError{*listing_error_});
  return std::vector<std::shared_ptr<AudioDevice>>(inputs_.begin(), inputs_.end());
}

}  // namespace zarvo::platform::fake
