#pragma once
// The pages' commands that steer the running dictation and the pending edit
// request. The session actor decides what an event means in its state;
// these only deliver it.

#include <string_view>

#include "base/result.hpp"
#include "core/app_state.hpp"
#include "platform/desktop.hpp"
#include "session/session_loop.hpp"

namespace zarvo::commands {

void stop_session(const session::SessionHandle& session);
void cancel_session(const session::SessionHandle& session);

// Stores the trimmed instruction in the pending edit request and asks the
// actor to run it. An empty instruction changes nothing; without a pending
// request the edit window is hidden and the call fails with keine_auswahl.
Result<void> bearbeiten_ausfuehren(platform::Desktop& desktop, core::AppState& state,
                                   const session::SessionHandle& session, std::string_view anweisung);

// Drops the pending edit request, if any, and hides the edit window.
void bearbeiten_abbrechen(platform::Desktop& desktop, core::AppState& state);
void drop_pending_bearbeiten_kontext(core::AppState& state);

}  // namespace zarvo::commands
