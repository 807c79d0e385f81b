#pragma once
// The sound server (PulseAudio, or PipeWire through its PulseAudio service)
// behind the audio host interface. Sources that monitor a sink are not
// inputs; a device's name is its description, as the desktop shows it.

#include <pulse/pulseaudio.h>

#include <string>

#include "platform/audio_host.hpp"

namespace zarvo::platform::pulse {

// What the server said about a source or sink when it was listed.
struct PulseDeviceInfo {
  bool is_source = true;
  std::string server_name;  // the server's identifier, used to connect
  std::string description;
  pa_sample_spec sample_spec{};
  pa_channel_map channel_map{};
};

class PulseAudioHost final : public AudioHost {
 public:
  std::expected<std::vector<std::shared_ptr<AudioDevice>>, DeviceError> input_devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;
  std::shared_ptr<AudioDevice> default_output_device() override;
};

}  // namespace zarvo::platform::pulse
