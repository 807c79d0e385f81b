#pragma once
// An audio library in memory for tests: devices are scripted, and the test
// plays the stream thread by feeding input blocks and pulling output buffers.
// Feeding and dropping a stream exclude each other, so once a stream is gone
// no callback of it runs any more, as with the real library.

#include <mutex>
#include <optional>

#include "platform/audio_host.hpp"

namespace zarvo::platform::fake {

class FakeAudioDevice;

struct FakeDeviceScript {
  std::optional<std::string> name;  // none: the name cannot be read
  std::optional<StreamConfig> input_config;
  std::optional<StreamConfig> output_config;
  std::optional<BuildStreamError> build_error;
  std::optional<std::string> play_error;
};

class FakeAudioDevice final : public AudioDevice, public std::enable_shared_from_this<FakeAudioDevice> {
 public:
  explicit FakeAudioDevice(FakeDeviceScript script) : script_(std::move(script)) {}

  std::expected<std::string, DeviceError> name() const override;
  std::expected<StreamConfig, DeviceError> default_input_config() const override;
  std::expected<StreamConfig, DeviceError> default_output_config() const override;
  std::expected<std::unique_ptr<AudioStream>, BuildStreamError> build_input_stream(const StreamConfig& config,
                                                                                   InputCallback on_data,
                                                                                   ErrorCallback on_error) override;
  std::expected<std::unique_ptr<AudioStream>, BuildStreamError> build_output_stream(const StreamConfig& config,
                                                                                    OutputCallback on_data,
                                                                                    ErrorCallback on_error) override;

  // Hands one interleaved block to every playing input stream whose format
  // takes this sample type; false when none did.
  template <class Sample>
  bool feed(std::span<const Sample> block);
  bool feed(const std::vector<std::int16_t>& block) { return feed(std::span<const std::int16_t>(block)); }
  bool feed(const std::vector<std::uint16_t>& block) { return feed(std::span<const std::uint16_t>(block)); }
  bool feed(const std::vector<float>& block) { return feed(std::span<const float>(block)); }

  // Asks the oldest playing output stream for `frames` frames of its format;
  // empty when none plays or the type does not match its format.
  template <class Sample>
  std::vector<Sample> pull(std::size_t frames);

  // Reports an error on every playing stream.
  void raise(const StreamError& error);

  std::size_t open_streams() const;
  std::optional<StreamConfig> last_config() const;

 private:
  struct Stream;
  class Handle;
  friend class Handle;

  std::expected<std::unique_ptr<AudioStream>, BuildStreamError> add_stream(
      const StreamConfig& config, std::variant<InputCallback, OutputCallback> on_data, ErrorCallback on_error);
  void remove(Stream* stream);

  FakeDeviceScript script_;
  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<Stream>> streams_;
  std::optional<StreamConfig> last_config_;
};

class FakeAudioHost final : public AudioHost {
 public:
  std::shared_ptr<FakeAudioDevice> add_input(FakeDeviceScript script);
  std::shared_ptr<FakeAudioDevice> add_output(FakeDeviceScript script);
  void set_default_input(std::shared_ptr<FakeAudioDevice> device) { default_input_ = std::move(device); }
  void set_default_output(std::shared_ptr<FakeAudioDevice> device) { default_output_ = std::move(device); }
  void fail_listing(std::string text) { listing_error_ = std::move(text); }

  std::expected<std::vector<std::shared_ptr<AudioDevice>>, DeviceError> input_devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override { return default_input_; }
  std::shared_ptr<AudioDevice> default_output_device() override { return default_output_; }

 private:
  std::vector<std::shared_ptr<FakeAudioDevice>> inputs_;
  std::shared_ptr<FakeAudioDevice> default_input_;
  std::shared_ptr<FakeAudioDevice> default_output_;
  std::optional<std::string> listing_error_;
};

// ---- templates

struct FakeAudioDevice::Stream {
  StreamConfig config;
  std::variant<InputCallback, OutputCallback> on_data;
  ErrorCallback on_error;
  bool playing = false;
};

template <class Sample>
bool FakeAudioDevice::feed(std::span<const Sample> block) {
  std::lock_guard lock(mutex_);
  bool delivered = false;
  for (auto& stream : streams_) {
    auto* input = std::get_if<InputCallback>(&stream->on_data);
    if (!stream->playing || input == nullptr) continue;
    if (auto* callback = std::get_if<std::function<void(std::span<const Sample>)>>(input)) {
      (*callback)(block);
      delivered = true;
    }
  }
  return delivered;
}

template <class Sample>
std::vector<Sample> FakeAudioDevice::pull(std::size_t frames) {
  std::lock_guard lock(mutex_);
  for (auto& stream : streams_) {
    auto* output = std::get_if<OutputCallback>(&stream->on_data);
    if (!stream->playing || output == nullptr) continue;
    auto* callback = std::get_if<std::function<void(std::span<Sample>)>>(output);
    if (callback == nullptr) return {};
    std::vector<Sample> buffer(frames * stream->config.channels);
    (*callback)(std::span<Sample>(buffer));
    return buffer;
  }
  return {};
}

}  // namespace zarvo::platform::fake
