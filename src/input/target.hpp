#pragma once
// Capturing the window that has the keyboard focus, and whether it belongs to
// the desktop shell rather than to an application.

#include <optional>
#include <string>
#include <string_view>

#include "core/target_window.hpp"
#include "platform/foreground_window.hpp"

namespace zarvo::input {

// Absent when no window is in front. A window that does not name its owner
// is a target all the same, with an empty `exe`.
std::optional<core::TargetWindow> capture_target(platform::ForegroundWindow& windows);
// The same for facts already looked up. What `known` (the same window,
// captured before) says of its program is taken over, not looked up again.
std::optional<core::TargetWindow> target_of(platform::ForegroundWindow& windows,
                                            const std::optional<platform::ForegroundFacts>& facts,
                                            const std::optional<core::TargetWindow>& known = std::nullopt);

// The part after the last "\" or "/", lower-cased by Unicode rules.
std::string exe_name_from_path(std::string_view image_path);
bool is_shell_flyout(std::string_view exe);
bool is_shell_window(const core::TargetWindow& target);

}  // namespace zarvo::input
