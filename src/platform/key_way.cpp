#include "platform/key_way.hpp"

namespace zarvo::platform {

std::string_view key_way_name(KeyWay way) {
  switch (way) {
    case KeyWay::x11_hook: return "x11";
    case KeyWay::portal: return "portal";
    case KeyWay::remote_control: return "fernbedienung";
  }
  return "x11";
}

KeyWay choose_key_way(std::string_view wayland_display, std::string_view session_type,
                      const std::function<bool()>& portal_offers) {
  if (wayland_display.empty() && session_type != "wayland") return KeyWay::x11_hook;
  return portal_offers() ? KeyWay::portal : KeyWay::remote_control;
}

}  // namespace zarvo::platform
