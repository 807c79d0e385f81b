/*
 * Works out which window system serves this run: decide() reads the environment, tries the
 * compositor in a Wayland session, and has windows_of() choose from the results.
 */
#include "platform/linux/display_session.hpp"

#include "base/environment.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::platform {
namespace {

std::shared_ptr<WaylandConnection> open_compositor() {
  auto opened = WaylandConnection::open();
  if (opened) return std::move(*opened);
  log::warn(kDesktopLogTarget, "Wayland-Sitzung ohne erreichbaren Compositor, es bleibt bei X11",
            {{"error", opened.error()}});
  return nullptr;
}

WindowSystem windows_of(const DisplaySession& session) {
  if (!session.compositor) return WindowSystem::x11;
  // The layer shell is asked for first, so a compositor that offers it is used directly even where
  // DISPLAY is set.
  if (session.compositor->offers("zwlr_layer_shell_v1")) return WindowSystem::wayland_with_layers;
  return session.x_display ? WindowSystem::xwayland : WindowSystem::wayland;
}

DisplaySession decide() {
  DisplaySession session;
  session.wayland = is_wayland_session(environment_value("WAYLAND_DISPLAY").value_or(""),
                                       environment_value("XDG_SESSION_TYPE").value_or(""));
  if (session.wayland) session.compositor = open_compositor();
  session.x_display = environment_value("DISPLAY").has_value();
  // Comes last, as it reads the compositor and x_display set above.
  session.windows = windows_of(session);
  return session;
}

}  // namespace

const DisplaySession& display_session() {
  static const DisplaySession session = decide();
  return session;
}

}  // namespace zarvo::platform
