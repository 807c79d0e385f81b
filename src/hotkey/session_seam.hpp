#pragma once
// What the hotkeys tell the session actor, and the one way they tell it. The
// actor's handle implements the sender; until it exists, anything that takes
// a SessionEvent can stand in.

#include <functional>

#include "core/session/session_event.hpp"

namespace zarvo::hotkey {

using core::session::SessionEvent;

// Never blocks; a closed session channel is the sender's business.
using SessionEventSender = std::function<void(SessionEvent)>;

}  // namespace zarvo::hotkey
