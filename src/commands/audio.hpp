#pragma once
// The commands of the microphone settings: the device list and the
// listen-in monitor.

#include <optional>
#include <string>

#include "audio/monitor.hpp"
#include "base/result.hpp"
#include "core/app_state.hpp"
#include "platform/audio_host.hpp"

namespace zarvo::commands {

// [{"name","isDefault","sampleRate","channels"}, ...].
Result<std::string> get_audio_devices(platform::AudioHost& host);

// Refused while a dictation is busy (recording to inserting); the device is
// `device` when given, else the configured one, with the configured gain.
Result<void> start_input_monitor(audio::MonitorSlot& slot, const audio::MonitorServices& services,
                                 core::AppState& state, const std::optional<std::string>& device);

// Succeeds also when nothing runs.
void stop_input_monitor(audio::MonitorSlot& slot);

}  // namespace zarvo::commands
