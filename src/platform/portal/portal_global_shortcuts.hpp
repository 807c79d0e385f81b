#pragma once
// The GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts): on a
// Wayland desktop that offers it (KDE Plasma, GNOME from 48, Hyprland) the
// desktop binds the program's shortcuts, asks the user once and reports
// their press and release. One portal session at a time; a rebind closes it
// and binds in a new one.

#include "platform/shortcut_loop.hpp"

namespace zarvo::platform {

inline constexpr const char* kGlobalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

class PortalGlobalShortcuts final : public ShortcutLoop {
 public:
  Result<void> run(std::vector<ShortcutBinding> bindings, const Handler& on_shortcut,
                   const std::function<void()>& on_installed) override;
};

// Whether the session bus has a portal with GlobalShortcuts.
bool portal_offers_global_shortcuts();

}  // namespace zarvo::platform
