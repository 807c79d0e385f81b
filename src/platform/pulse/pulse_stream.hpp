#pragma once
// A record or playback stream on a connection of its own, so each stream has
// its own thread, as the program's audio threads expect.

#include <memory>

#include "platform/audio_host.hpp"
#include "platform/pulse/pulse_connection.hpp"

namespace zarvo::platform::pulse {

struct PulseDeviceInfo;

std::expected<std::unique_ptr<AudioStream>, BuildStreamError> open_record_stream(const PulseDeviceInfo& device,
                                                                                 const StreamConfig& config,
                                                                                 InputCallback on_data,
                                                                                 ErrorCallback on_error);
std::expected<std::unique_ptr<AudioStream>, BuildStreamError> open_playback_stream(const PulseDeviceInfo& device,
                                                                                   const StreamConfig& config,
                                                                                   OutputCallback on_data,
                                                                                   ErrorCallback on_error);

}  // namespace zarvo::platform::pulse
