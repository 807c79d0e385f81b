#pragma once
// What the hotkeys tell the session actor, and the one way they tell it: the
// session's own events, sent through a SessionHandle in the running program
// and through anything that takes a SessionEvent in tests.

#include <functional>

#include "core/session/session_event.hpp"

namespace zarvo::hotkey {

using core::session::SessionEvent;

// Never blocks; a closed session channel is the sender's business.
using SessionEventSender = std::function<void(SessionEvent)>;

}  // namespace zarvo::hotkey
