#pragma once
// The input devices the user can choose on the settings page, asked afresh on
// every call. Their names are the ones start_capture compares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "platform/audio_host.hpp"

namespace zarvo::audio {

struct AudioDevice {
  std::string name;
  bool is_default = false;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;

  bool operator==(const AudioDevice&) const = default;
};

// The input devices the host offers.
Result<std::vector<AudioDevice>> get_audio_devices(platform::AudioHost& host);

// As the page reads them: [{"name","isDefault","sampleRate","channels"}, ...].
std::string audio_devices_json(const std::vector<AudioDevice>& devices);

}  // namespace zarvo::audio
