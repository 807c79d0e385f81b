#pragma once
// The session's end (SIGTERM at logout, SIGHUP, SIGINT from a terminal)
// takes the same way out as the tray's "Beenden" instead of ending the
// process on the spot.

#include <functional>

namespace zarvo::platform {

// `quit` runs on the GTK main thread, once per signal that arrives.
void quit_on_termination_signals(std::function<void()> quit);

}  // namespace zarvo::platform
