#pragma once
// The window in front of the user and the program behind it: what the text
// insertion needs to know about where the text will go.

#include <cstdint>
#include <optional>
#include <string>

namespace zarvo::platform {

// A top-level window of the desktop; 0 is no window.
using WindowId = std::uint64_t;

struct ForegroundFacts {
  WindowId window = 0;
  // 0: the window does not name its owning process.
  std::uint32_t process_id = 0;
  // Full path of the owning program's image; absent when it cannot be read.
  std::optional<std::string> image_path;
  // The owner runs with rights this process lacks, or cannot be inspected.
  bool owner_elevated = true;
  std::string title;
  std::string class_name;
  // One of this program's own windows (the edit window, the main window).
  bool own = false;
  // The desktop itself or one of its panels and docks (on X11 the window
  // types DESKTOP and DOCK), not an application's window.
  bool shell = false;
};

class ForegroundWindow {
 public:
  virtual ~ForegroundWindow() = default;
  // Absent when no window is in front, also when it went away while it
  // was looked at.
  virtual std::optional<ForegroundFacts> foreground() = 0;
  // This process may write into any other user's windows.
  virtual bool own_process_elevated() = 0;
  // The process is a terminal emulator: it holds a pseudo-terminal's master
  // side open, and the desktop knows its program as a terminal emulator (a
  // program that merely hosts a shell in a panel, an IDE, is none). It takes
  // a look at every file the process has open: a browser's hundreds cost
  // milliseconds, so the answer is asked for apart.
  virtual bool runs_terminal(std::uint32_t process_id) = 0;
  // Whether `window` has the keyboard right now, asked just before text goes
  // out: where the window in front is pieced together from what programs
  // report (the accessibility bus), the last report may name a window whose
  // focus has since gone to nothing or to one of this program's windows.
  // Absent where the desktop cannot tell, and where the window in front is
  // the desktop's own word.
  virtual std::optional<bool> holds_keyboard(WindowId window) {
    (void)window;
    return std::nullopt;
  }
};

}  // namespace zarvo::platform
