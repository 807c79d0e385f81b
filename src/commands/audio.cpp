/*
 * Connects the page's microphone commands to the audio module, adding the session check and the
 * configured values; the module's own errors pass through unchanged.
 */
#include "commands/audio.hpp"

#include "audio/devices.hpp"
#include "base/result.hpp"

namespace zarvo::commands {
namespace {

bool dictation_busy(core::SessionState state) {
  using core::SessionState;
  // A state not listed here, including one added later, lets the monitor start.
  return state == SessionState::recording || state == SessionState::processing ||
         state == SessionState::post_processing || state == SessionState::inserting;
}

}  // namespace

Result<std::string> get_audio_devices(platform::AudioHost& host) {
  auto devices = audio::get_audio_devices(host);
  TRY(devices);
  return audio::audio_devices_json(*devices);
}

Result<void> start_input_monitor(audio::MonitorSlot& slot, const audio::MonitorServices& services,
                                 core::AppState& state, const std::optional<std::string>& device) {
  const core::SessionState current = state.session_status.read().state;
  // The state was read once, so the name in the error is the one that caused the refusal.
  if (dictation_busy(current))
    return fail(AppError(ErrorKind::invalid_transition, std::string(core::session_state_name(current))));
  const core::AudioSettings audio = state.settings.copy().audio;
  // A device given by the caller applies to this start only; nothing is written back to the
  // settings.
  return audio::start_monitor(slot, services, device ? device : audio.input_device, audio.input_gain);
}

void stop_input_monitor(audio::MonitorSlot& slot) { slot.stop(); }

}  // namespace zarvo::commands
