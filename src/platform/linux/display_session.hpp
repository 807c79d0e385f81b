#pragma once
// The one place that decides between X11 and Wayland, once for the whole
// run: from what the session tells its programs, whether its compositor
// answers, and whether an X server (the session's own, or XWayland) is
// there. The program platform assembles its parts from this answer; no
// other part asks the session.

#include <memory>

#include "platform/session_kind.hpp"
#include "platform/wayland/wayland_connection.hpp"

namespace zarvo::platform {

struct DisplaySession {
  // The session says it is a Wayland one: the keys then come from the
  // desktop's shortcuts.
  bool wayland = false;
  // The compositor of a Wayland session that answers; none otherwise, and
  // X11's parts serve.
  std::shared_ptr<WaylandConnection> compositor;
  // An X server is there: an X session's own, or XWayland beside the
  // compositor, whose X programs the X11 parts reach.
  bool x_display = false;
  WindowSystem windows = WindowSystem::x11;

  // Without a layer shell (GNOME) a Wayland window cannot refuse the
  // focus: the voice bar would take the keyboard from the target and
  // receive the dictation. Under XWayland it floats above without it.
  bool windows_on_xwayland() const { return windows == WindowSystem::xwayland; }
};

// Decided at the first ask; the same answer from any thread after.
const DisplaySession& display_session();

}  // namespace zarvo::platform
