#pragma once
// Which kind of graphical session the program runs in, read from what the
// session tells its programs, and where the program's windows are in it.
// The program platform decides once (platform/linux/display_session) and
// hands every part its answer, so that all parts pick alike.

#include <string_view>

namespace zarvo::platform {

// A Wayland session: the compositor's socket is named, or the login manager
// says the session is one (a program started before WAYLAND_DISPLAY was
// exported still belongs to it).
inline bool is_wayland_session(std::string_view wayland_display, std::string_view session_type) {
  return !wayland_display.empty() || session_type == "wayland";
}

// Where the program's windows are: on an X session's own X server, on
// XWayland beside a compositor without an overlay layer, or on the Wayland
// compositor, whose overlay layer holds the voice bar and the edit window
// above all others where it offers one. A Wayland client learns the
// pointer only over its own surfaces, and XWayland, a Wayland client
// itself, only over its X windows.
enum class WindowSystem { x11, xwayland, wayland, wayland_with_layers };

}  // namespace zarvo::platform
