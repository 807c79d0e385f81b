/*
 * Maps an event and the actor's situation to a decision, without touching any state itself. Small
 * builders fill in the decision, one function each handles press, release and toggle, and
 * decide_actor_action picks among them. The armed release travels through the caller: a decision
 * carries the flag's new value, which is expected back in the next situation.
 */
#include "session/actor_rules.hpp"

namespace zarvo::session {
namespace {

// The flag defaults to false, so a decision disarms a pending release unless the caller passes it
// on.
ActorDecision act(ActorAction action, bool release_stops = false) {
  ActorDecision decision;
  decision.action = action;
  decision.release_stops = release_stops;
  return decision;
}

ActorDecision start(core::HotkeyMode mode) {
  auto decision = act(ActorAction::start_recording);
  decision.start_mode = mode;
  return decision;
}

ActorDecision stop(std::string_view reason) {
  auto decision = act(ActorAction::stop_recording);
  decision.stop_reason = reason;
  return decision;
}

ActorDecision on_press(const ActorSituation& s) {
  if (s.state == core::SessionState::post_processing) return act(ActorAction::skip_post_processing, s.release_stops);
  // In toggle mode the first press starts, and its release does nothing because nothing is armed.
  // The second press only arms here, and the release after it stops the recording.
  if (s.state == core::SessionState::recording &&
      (s.start_mode == core::HotkeyMode::toggle || s.hotkey_mode == core::HotkeyMode::toggle)) {
    return act(ActorAction::arm_release_stop, true);
  }
  // start_recording drops the press itself unless the session is idle or in error.
  auto decision = start(s.hotkey_mode);
  // The flag is carried over because a press that gets dropped must not disarm a release that is
  // still due.
  decision.release_stops = s.release_stops;
  return decision;
}

ActorDecision on_release(const ActorSituation& s) {
  const bool recording = s.state == core::SessionState::recording;
  // An armed release goes before the start mode. If the recording has ended in the meantime, the
  // release does nothing but clear the flag.
  if (s.release_stops) return recording ? stop("Aufnahme per Diktattaste beendet") : act(ActorAction::none);
  // The empty reason means that no INFO line is written for an ordinary push-to-talk release.
  if (recording && s.start_mode == core::HotkeyMode::push_to_talk) return stop({});
  return act(ActorAction::none);
}

ActorDecision on_toggle(const ActorSituation& s) {
  if (s.state == core::SessionState::post_processing) return act(ActorAction::skip_post_processing);
  if (s.state == core::SessionState::recording) return stop("Aufnahme per Umschalten beendet");
  return start(core::HotkeyMode::toggle);
}

}  // namespace

bool session_busy(core::SessionState state) {
  return state != core::SessionState::idle && state != core::SessionState::error;
}

ActorDecision decide_actor_action(SessionEvent event, const ActorSituation& s) {
  switch (event) {
    case SessionEvent::HotkeyPressed: return on_press(s);
    case SessionEvent::HotkeyReleased: return on_release(s);
    case SessionEvent::ToggleRequested: return on_toggle(s);
    case SessionEvent::BearbeitenAngefordert: return act(ActorAction::edit_request);
    case SessionEvent::BearbeitenAusfuehren: return act(ActorAction::edit_run, s.release_stops);
    case SessionEvent::HotkeyAborted:
      // Without a running recording start_mode is empty, compares unequal and gives none; a toggle
      // recording likewise goes on.
      return act(s.start_mode == core::HotkeyMode::push_to_talk ? ActorAction::cancel_operation : ActorAction::none);
    case SessionEvent::StopRequested:
      return s.state == core::SessionState::recording ? stop("Aufnahme per Knopf in der Leiste beendet")
                                                      : act(ActorAction::none);
    case SessionEvent::Cancel: return act(ActorAction::cancel_operation);
    case SessionEvent::Shutdown: return act(ActorAction::shutdown);
  }
  return act(ActorAction::none, s.release_stops);
}

}  // namespace zarvo::session
