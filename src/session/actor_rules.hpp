#pragma once
// What the session actor does with one event: a pure function of the event,
// the session state, how the running recording was started, the configured
// key mode and the armed release. The actor carries the decision out.

#include <optional>
#include <string_view>

#include "core/config/settings.hpp"
#include "core/state.hpp"
#include "session/session_event.hpp"

namespace zarvo::session {

enum class ActorAction {
  none,
  skip_post_processing,  // a key press while the language model works
  arm_release_stop,      // the next release of the dictation key stops
  start_recording,
  stop_recording,
  cancel_operation,
  edit_request,
  edit_run,
  shutdown,  // cancel, then end the actor
};

struct ActorSituation {
  core::SessionState state = core::SessionState::idle;
  std::optional<core::HotkeyMode> start_mode;  // none while no recording runs
  core::HotkeyMode hotkey_mode = core::HotkeyMode::push_to_talk;
  bool release_stops = false;
};

struct ActorDecision {
  ActorAction action = ActorAction::none;
  bool release_stops = false;                                    // the flag after the event
  core::HotkeyMode start_mode = core::HotkeyMode::push_to_talk;  // for start_recording
  std::string_view stop_reason;                                  // INFO line before stop_recording; may be empty

  bool operator==(const ActorDecision&) const = default;
};

// A dictation or an edit is under way: the keys start nothing new.
bool session_busy(core::SessionState state);

ActorDecision decide_actor_action(SessionEvent event, const ActorSituation& situation);

}  // namespace zarvo::session
