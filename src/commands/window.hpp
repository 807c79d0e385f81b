#pragma once
// Hiding the main window on the page's request.

#include "base/result.hpp"
#include "platform/desktop.hpp"

namespace zarvo::commands {

// Fails (internal) when there is no main window or the framework cannot
// hide it.
Result<void> hide_main_window(platform::Desktop& desktop);

}  // namespace zarvo::commands
