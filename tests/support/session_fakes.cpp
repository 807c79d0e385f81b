/*
 * Wires the scripted fakes into the services a session takes. The services share the world's
 * objects, so what a test sets on a fake afterwards still takes effect.
 */
#include "support/session_fakes.hpp"

namespace zarvo::testing::session {

SessionWorld::SessionWorld() : app_state(std::make_shared<core::AppState>(core::default_settings())) {
  // The text target asks for the inserting state on this same app state.
  text_target->app_state = app_state;
}

std::shared_ptr<zarvo::session::SessionServices> SessionWorld::services() {
  auto s = std::make_shared<zarvo::session::SessionServices>();
  s->executor = io.get_executor();
  s->clock = clock;
  s->app_state = app_state;
  s->events = events;
  s->report = {app_state, events, notifications, telemetry};
  s->audio = audio;
  s->speech = speech;
  s->llm = llm;
  s->stats = stats;
  s->discord = discord;
  s->addons = addons;
  s->text_target = text_target;
  return s;
}

void SessionWorld::set_state(core::SessionState state) {
  app_state->session_status.write([state](core::SessionStatus& status) { status.state = state; });
}

}  // namespace zarvo::testing::session
