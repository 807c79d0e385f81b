/*
 * Passes the pages' commands to the session actor as events and keeps the pending edit request in
 * the shared state. For an edit, the instruction is stored first and the event sent second, so the
 * actor finds the text when it handles the event. Aborting an edit sends no event: it clears the
 * request and hides the window.
 */
#include "commands/session.hpp"

#include "base/text.hpp"
#include "overlay/bearbeiten_window.hpp"

namespace zarvo::commands {

using session::SessionEvent;

void stop_session(const session::SessionHandle& session) { session.send_session_event(SessionEvent::StopRequested); }

void cancel_session(const session::SessionHandle& session) { session.send_session_event(SessionEvent::Cancel); }

Result<void> bearbeiten_ausfuehren(platform::Desktop& desktop, core::AppState& state,
                                   const session::SessionHandle& session, std::string_view anweisung) {
  const std::string_view trimmed = text::trim(anweisung);
  if (trimmed.empty()) return fail(AppError::internal("Ohne Anweisung gibt es nichts zu bearbeiten."));
  // The lock is released before the send, so the actor can take it at once.
  const bool pending = state.bearbeiten.write([&](std::optional<core::BearbeitenKontext>& kontext) {
    // Test and store share one lock, so a request dropped at the same moment cannot come back to
    // life with an instruction.
    if (!kontext) return false;
    // A copy, because `trimmed` only views the caller's text.
    kontext->anweisung = std::string(trimmed);
    return true;
  });
  if (!pending) {
    overlay::hide_bearbeiten_window(desktop);
    return fail(AppError(ErrorKind::keine_auswahl));
  }
  session.send_session_event(SessionEvent::BearbeitenAusfuehren);
  return {};
}

void drop_pending_bearbeiten_kontext(core::AppState& state) { state.bearbeiten.replace(std::nullopt); }

void bearbeiten_abbrechen(platform::Desktop& desktop, core::AppState& state) {
  drop_pending_bearbeiten_kontext(state);
  overlay::hide_bearbeiten_window(desktop);
}

}  // namespace zarvo::commands
