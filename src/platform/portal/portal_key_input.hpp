#pragma once
// Typing through the RemoteDesktop portal's keyboard
// (org.freedesktop.portal.RemoteDesktop, NotifyKeyboardKeysym) on Wayland
// desktops without a virtual-keyboard protocol (GNOME, KDE Plasma). The
// desktop asks the user once: the portal's restore token is kept in the
// data folder and given back at the next start. Every character goes out
// as its keysym, so the desktop types it whatever the keyboard layout.

#include <filesystem>
#include <memory>

#include "base/result.hpp"
#include "platform/key_input.hpp"

namespace zarvo::platform {

inline constexpr const char* kRemoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
// In the data folder; not a secret, but the user's own (0600).
inline constexpr const char* kRestoreTokenFile = "portal-tastatur.token";

// Opens a portal session with the keyboard, waiting for the user's consent
// when the desktop asks; fails when the portal is missing or refuses.
Result<std::unique_ptr<KeyInputSender>> open_portal_key_input(const std::filesystem::path& data_folder);

}  // namespace zarvo::platform
