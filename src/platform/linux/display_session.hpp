#pragma once
// Which kind of graphical session the program runs in, read from what the
// session tells its programs. Everything that picks between an X11 and a
// Wayland way of doing something asks here, so that all parts pick alike.

#include <cstdlib>
#include <string_view>

namespace zarvo::platform {

// A Wayland session: the compositor's socket is named, or the login manager
// says the session is one (a program started before WAYLAND_DISPLAY was
// exported still belongs to it).
inline bool is_wayland_session(const char* wayland_display, const char* session_type) {
  return (wayland_display != nullptr && *wayland_display != '\0') ||
         (session_type != nullptr && std::string_view(session_type) == "wayland");
}

inline bool is_wayland_session() {
  return is_wayland_session(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
}

}  // namespace zarvo::platform
