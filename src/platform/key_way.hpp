#pragma once
// How the user's dictation keys reach the program on this desktop: the X11
// key hook (an X session, and XWayland programs), the desktop's own
// shortcuts through the GlobalShortcuts portal, or, where a Wayland desktop
// offers neither, the remote control that the desktop's key bindings call.

#include <functional>
#include <string_view>

namespace zarvo::platform {

enum class KeyWay { x11_hook, portal, remote_control };

// The names the pages and the log use.
std::string_view key_way_name(KeyWay way);

// A Wayland session (`wayland_display` set or `session_type` "wayland")
// gets the portal when `portal_offers` says so, else the remote control;
// any other session the X11 hook. `portal_offers` is asked only there.
KeyWay choose_key_way(std::string_view wayland_display, std::string_view session_type,
                      const std::function<bool()>& portal_offers);

}  // namespace zarvo::platform
