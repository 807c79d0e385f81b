#pragma once
// The window that had the keyboard focus when a dictation or an edit request
// began: where the text goes.

#include <string>

#include "platform/foreground_window.hpp"

namespace zarvo::core {

struct TargetWindow {
  std::string exe;  // image file name without folder, lower-cased; may be empty
  std::string title;
  std::string class_name;
  platform::WindowId hwnd = 0;
  // The owner runs with rights (or cannot be inspected) this process lacks.
  bool elevated = false;
  // The owner holds the master side of a terminal: a terminal emulator,
  // whatever its name.
  bool runs_terminal = false;
  // The desktop, a panel or a dock.
  bool shell = false;

  bool operator==(const TargetWindow&) const = default;
};

}  // namespace zarvo::core
