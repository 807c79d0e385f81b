/*
 * Picks the way the shortcut keys reach the program and holds the current choice behind a mutex,
 * so threads can read it while another one gives up the portal.
 */
#include "platform/key_way.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::platform {

std::string_view key_way_name(KeyWay way) {
  switch (way) {
    case KeyWay::x11_hook: return "x11";
    case KeyWay::kde_shortcuts: return "kde";
    case KeyWay::portal: return "portal";
    case KeyWay::remote_control: return "fernbedienung";
  }
  return "x11";
}

// The order is the preference: KDE's shortcuts win even if the portal is offered as well, and
// remote control remains when neither is.
KeyWay choose_key_way(bool wayland_session, const ShortcutOffers& offers) {
  if (!wayland_session) return KeyWay::x11_hook;
  if (offers.kde()) return KeyWay::kde_shortcuts;
  return offers.portal() ? KeyWay::portal : KeyWay::remote_control;
}

KeyWay KeyWayState::way() const {
  std::lock_guard lock(mutex_);
  return way_;
}

std::string KeyWayState::portal_refusal() const {
  std::lock_guard lock(mutex_);
  return portal_refusal_;
}

void KeyWayState::leave_portal(std::string why) {
  log::warn(kHotkeyLogTarget, "Der Desktop bindet die Tastenkürzel nicht, die Diktattaste geht über die Fernbedienung",
            {{"grund", why}, {"weg", key_way_name(KeyWay::remote_control)}});
  // Both fields change under one lock. The log call comes first because it still needs `why`,
  // which is moved from below.
  std::lock_guard lock(mutex_);
  way_ = KeyWay::remote_control;
  portal_refusal_ = std::move(why);
}

}  // namespace zarvo::platform
