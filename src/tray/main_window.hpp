#pragma once
// Bringing the main window back from the tray.

#include <string_view>

#include "platform/desktop.hpp"

namespace zarvo::tray {

inline constexpr std::string_view kMainWindowLabel = "main";

// Unminimised, shown and focused, in this order; errors of each step are
// ignored. A missing window is logged.
void show_main_window(platform::Desktop& desktop);

}  // namespace zarvo::tray
