#pragma once
// Which framework commands the pages of the three windows may call. The
// program's own commands are open to all three and need no entry.

#include "platform/command_gate.hpp"

namespace zarvo::lib {

// Built from the one grant that covers `main`, `voicebar` and `bearbeiten`:
// the framework core's default sets plus event listening and the title-bar
// actions of the window. No command of the autostart, notification, opener
// or updater plug-ins is granted.
platform::AllowedCommandTable window_permissions();

}  // namespace zarvo::lib
