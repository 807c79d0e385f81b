#pragma once
// How the user's dictation keys reach the program on this desktop: the X11
// key hook (an X session, and XWayland programs), KDE Plasma's own global
// shortcuts, the desktop's shortcuts through the GlobalShortcuts portal,
// or, where a Wayland desktop offers none of these, the remote control that
// the desktop's key bindings call.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace zarvo::platform {

enum class KeyWay { x11_hook, kde_shortcuts, portal, remote_control };

// The names the pages and the log use.
std::string_view key_way_name(KeyWay way);

// What the session bus offers, each asked only when needed.
struct ShortcutOffers {
  std::function<bool()> kde;
  std::function<bool()> portal;
};

// A Wayland session gets KDE's shortcuts where they run (they report press
// and release for every program; Plasma's portal binds nothing for one
// outside a sandbox), else the portal where offered, else the remote
// control; any other session the X11 hook, without asking the bus.
KeyWay choose_key_way(bool wayland_session, const ShortcutOffers& offers);

// The way of this run: the one chosen at start, until the desktop refuses
// its shortcuts; from then on the remote control, as where no portal is
// offered. Read from any thread.
class KeyWayState {
 public:
  explicit KeyWayState(KeyWay chosen) : way_(chosen) {}

  KeyWay way() const;
  // Why the desktop's shortcuts were given up; empty while they were not.
  std::string portal_refusal() const;
  // The desktop refused the shortcuts or could not be reached (`why`, a
  // German sentence): logs a warning naming it, and the remote control is
  // the way from now on.
  void leave_portal(std::string why);

 private:
  mutable std::mutex mutex_;
  KeyWay way_;
  std::string portal_refusal_;
};

}  // namespace zarvo::platform
