#pragma once
// What the desktop framework is opened with: the built-in windows, the
// embedded pages with their policy, the command permissions and the icon.

#include <span>
#include <string>
#include <vector>

#include "platform/command_gate.hpp"
#include "platform/embedded_asset.hpp"
#include "platform/opener.hpp"
#include "platform/rgba_image.hpp"
#include "platform/window_config.hpp"

namespace zarvo::platform {

struct DesktopSetup {
  std::vector<WindowConfig> windows;
  std::span<const EmbeddedAsset> assets;
  std::string content_security_policy;
  AllowedCommandTable permissions;
  RgbaImage window_icon;
  Opener* opener = nullptr;  // addresses the user follows out of a page
  // The windows' class, which the desktop entry names so that the desktop
  // ties the windows to the installed program; empty keeps the toolkit's.
  std::string window_class;
};

}  // namespace zarvo::platform
