#pragma once
// The window that had the keyboard focus, and whether it belongs to the
// desktop shell rather than to an application.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foreground_window.hpp"

namespace zarvo::input {

struct TargetWindow {
  std::string exe;  // image file name without folder, lower-cased; may be empty
  std::string title;
  std::string class_name;
  platform::WindowId hwnd = 0;
  // The owner runs with rights (or cannot be inspected) this process lacks.
  bool elevated = false;

  bool operator==(const TargetWindow&) const = default;
};

// Absent when no window is in front. A window that does not name its owner
// is a target all the same, with an empty `exe`.
std::optional<TargetWindow> capture_target(platform::ForegroundWindow& windows);

// The part after the last "\" or "/", lower-cased by Unicode rules.
std::string exe_name_from_path(std::string_view image_path);
bool is_shell_flyout(std::string_view exe);
bool is_shell_window(const TargetWindow& target);

}  // namespace zarvo::input
