/*
 * Answers where the pointer is and which area and scale the screen under a point has, asking the X
 * server afresh on each call. The public queries take the mutex, so threads can share the one
 * connection; scale() relies on its caller holding it.
 */
#include "platform/linux/x11_pointer_monitors.hpp"

#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <cstring>

namespace zarvo::platform {

Result<std::unique_ptr<X11PointerMonitors>> X11PointerMonitors::open() {
  return open_on_own_connection<X11PointerMonitors>();
}

std::optional<PointerPosition> X11PointerMonitors::pointer() {
  std::lock_guard lock(mutex_);
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // False means the pointer is on another screen of this display.
  if (!XQueryPointer(display_.get(), display_.root(), &root, &child, &x, &y, &wx, &wy, &mask)) return std::nullopt;
  return PointerPosition{static_cast<double>(x), static_cast<double>(y)};
}

std::optional<MonitorArea> X11PointerMonitors::monitor_at(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(mutex_);
  Display* display = display_.get();
  const int screen = DefaultScreen(display);
  if (x < 0 || y < 0 || x >= DisplayWidth(display, screen) || y >= DisplayHeight(display, screen)) return std::nullopt;
  // The full screen stands in when no usable work area is announced.
  MonitorArea area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), scale()};
  const auto work = display_.property(display_.root(), display_.atom("_NET_WORKAREA"), XA_CARDINAL);
  if (work && work->format == 32 && work->items >= 4) {
    // Xlib delivers 32-bit items as longs. The list has four values per desktop; the first
    // desktop's are used.
    long values[4];
    std::memcpy(values, work->data.data(), sizeof(values));
    area.left = static_cast<std::int32_t>(values[0]);
    area.top = static_cast<std::int32_t>(values[1]);
    area.width = static_cast<std::int32_t>(values[2]);
    area.height = static_cast<std::int32_t>(values[3]);
  }
  return area;
}

double X11PointerMonitors::scale() {
  const char* resources = XResourceManagerString(display_.get());
  if (resources == nullptr) return 1.0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  double dpi = 96.0;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    dpi = std::strtod(value.addr, nullptr);
  XrmDestroyDatabase(database);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace zarvo::platform
