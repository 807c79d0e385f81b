#pragma once
// What the main page shows about this build and run: the version, the
// compiled back end, whether the keyboard hook runs, and the log folder.

#include <string>
#include <string_view>

#include "hotkey/hook_status.hpp"

namespace zarvo::commands {

// Keys version, name, compiledBackend, debugBuild, hotkeyActive,
// hotkeyEventsSeen, logDir, features, in this order.
std::string get_app_info(std::string_view version, const hotkey::HookStatus& hook);

}  // namespace zarvo::commands
