#pragma once
// Registers the handlers of the add-on commands. Their managed states:
// "state" is the core::AppState, "addons" the addons::AddonHost.

#include "lib/dispatcher/dispatcher.hpp"

namespace zarvo::lib {

Result<void> register_addon_commands(Dispatcher& dispatcher);

}  // namespace zarvo::lib
