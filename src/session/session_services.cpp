/*
 * Helpers through which the session changes its state and reports refusals, plus the sender of one
 * event.
 */
#include "session/session_services.hpp"

#include "base/json_writer.hpp"
#include "base/log.hpp"

namespace zarvo::session {

bool try_transition(const SessionServices& services, core::SessionState target,
                    std::initializer_list<core::SessionState> owned) {
  auto& app = *services.app_state;
  // An empty list sets no condition on the current state. Otherwise the list goes into the same
  // call as the move, because a state compared here first could have changed by then.
  auto moved = owned.size() == 0 ? check_transition(app.session_status, app.state_tx, target)
                                 : check_transition_from(app.session_status, app.state_tx, owned, target);
  if (!moved) {
    log::debug(kSessionLogTarget, "Übergang verworfen", {{"error", moved.error()}, {"to", session_state_name(target)}});
    return false;
  }
  return true;
}

AppError invalid_transition(core::SessionState state) {
  return AppError(ErrorKind::invalid_transition, std::string(session_state_name(state)));
}

void emit_auftrag_changed(EventSink& events, llm::Auftrag auftrag) {
  std::string payload;
  // Quoted and escaped, so the payload is a complete JSON string.
  json::append_quoted(payload, llm::auftrag_name(auftrag));
  (void)events.emit("auftrag_changed", std::move(payload));
}

}  // namespace zarvo::session
