/*
 * Reports the pointer position and the monitor area at a point, asking the X server anew for
 * positions, monitors and work area. The two public queries take the mutex for the shared
 * connection, while monitors() and scale() rely on their caller holding it.
 */
#include "platform/x11/x11_pointer_monitors.hpp"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <vector>

namespace zarvo::platform {

Result<std::unique_ptr<X11PointerMonitors>> X11PointerMonitors::open() {
  return open_on_own_connection<X11PointerMonitors>();
}

std::optional<PointerPosition> X11PointerMonitors::pointer() {
  std::lock_guard lock(mutex_);
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // The call also fails when the pointer is on another screen than this root window.
  if (!XQueryPointer(display_.get(), display_.root(), &root, &child, &x, &y, &wx, &wy, &mask)) return std::nullopt;
  return PointerPosition{static_cast<double>(x), static_cast<double>(y)};
}

// The monitors RandR reports; the whole screen as one when it reports none
// (an X server without the extension).
std::vector<ScreenRect> X11PointerMonitors::monitors() {
  Display* display = display_.get();
  std::vector<ScreenRect> found;
  int count = 0;
  // True limits the list to active monitors.
  if (XRRMonitorInfo* listed = XRRGetMonitors(display, display_.root(), True, &count)) {
    for (int i = 0; i < count; ++i) found.push_back({listed[i].x, listed[i].y, listed[i].width, listed[i].height});
    XRRFreeMonitors(listed);
  }
  if (found.empty()) {
    const int screen = DefaultScreen(display);
    found.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
  }
  return found;
}

std::optional<MonitorArea> X11PointerMonitors::monitor_at(std::int32_t x, std::int32_t y) {
  // Held across monitors() and scale() below; locking again inside them would deadlock, as the
  // mutex is not recursive.
  std::lock_guard lock(mutex_);
  std::optional<ScreenRect> work_area;
  const auto work = display_.property(display_.root(), display_.atom("_NET_WORKAREA"), XA_CARDINAL);
  if (work && work->format == 32 && work->items >= 4) {
    // Xlib hands out format 32 items as C longs, even where a long has 64 bits, so the values are
    // copied as longs and then narrowed.
    long values[4];
    std::memcpy(values, work->data.data(), sizeof(values));
    work_area = ScreenRect{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                           static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
  }
  return monitor_area_at(monitors(), work_area, x, y, scale());
}

double X11PointerMonitors::scale() {
  // The string belongs to Xlib and must not be freed here.
  const char* resources = XResourceManagerString(display_.get());
  if (resources == nullptr) return 1.0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  double dpi = 96.0;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    dpi = std::strtod(value.addr, nullptr);
  // `value.addr` points into the database, so the number has to be parsed before this.
  XrmDestroyDatabase(database);
  // 144 dpi gives 1.5. Text that is no number parses as 0 and falls back to 1.0.
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace zarvo::platform
