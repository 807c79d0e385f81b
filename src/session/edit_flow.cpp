/*
 * Guards the two ends of the edit window: opening it on the key, and turning its pending entry
 * into a job for the edit run. Opening checks the settings, then the session state, then the
 * target window. The job is built only after the session has moved to post-processing, so a
 * refused transition starts no run.
 */
#include "session/edit_flow.hpp"

#include <utility>

#include "base/log.hpp"
#include "session/actor_rules.hpp"

namespace zarvo::session {

void open_edit_window(const SessionServices& services) {
  const auto settings = services.settings();
  if (settings.mode != core::ProcessingMode::ai_enhanced || !settings.gemini.enabled) {
    report_error(services.report, AppError(ErrorKind::bearbeiten_ohne_nachbearbeitung));
    return;
  }
  // Unlike the switched-off case, this one is only logged: the user sees no error for a press
  // during running work.
  if (const auto state = services.state(); session_busy(state)) {
    log::debug(kSessionLogTarget, "Bearbeiten-Taste während eines Vorgangs, übergangen",
               {{"state", session_state_name(state)}});
    return;
  }
  auto target = services.text_target->capture_target();
  if (!target) {
    report_error(services.report, AppError(ErrorKind::text_injection_failed));
    return;
  }
  services.text_target->spawn_bearbeiten_window(std::move(*target));
}

std::optional<BearbeitenJob> prepare_edit_run(const std::shared_ptr<const SessionServices>& services) {
  auto& text_target = *services->text_target;
  // The exchange empties the shared slot in one step, so a second call for the same edit finds
  // nothing and returns none.
  auto pending = services->app_state->bearbeiten.exchange(std::nullopt);
  if (!pending || !pending->anweisung) {
    if (pending) log::warn(kSessionLogTarget, "Bearbeiten ohne Anweisung angestossen");
    text_target.hide_bearbeiten_window();
    return std::nullopt;
  }
  text_target.hide_bearbeiten_window();
  if (!try_transition(*services, core::SessionState::post_processing)) {
    report_error(services->report, invalid_transition(services->state()));
    return std::nullopt;
  }
  return BearbeitenJob{.services = services,
                       .auswahl = std::move(pending->auswahl),
                       .anweisung = std::move(*pending->anweisung),
                       .target = std::move(pending->target),
                       .cancel_token = CancelToken()};
}

}  // namespace zarvo::session
