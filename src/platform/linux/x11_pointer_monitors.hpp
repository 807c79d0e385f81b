#pragma once
// Pointer and screen of an X display; the screen is one monitor whose work
// area the window manager announces (_NET_WORKAREA) and whose scale comes
// from the Xft.dpi resource.

#include <memory>
#include <mutex>

#include "platform/linux/x11_display.hpp"
#include "platform/pointer_monitors.hpp"

namespace zarvo::platform {

class X11PointerMonitors final : public PointerMonitors {
 public:
  explicit X11PointerMonitors(X11Display display) : display_(std::move(display)) {}
  static Result<std::unique_ptr<X11PointerMonitors>> open();
  std::optional<PointerPosition> pointer() override;
  std::optional<MonitorArea> monitor_at(std::int32_t x, std::int32_t y) override;

 private:
  double scale();

  std::mutex mutex_;
  X11Display display_;
};

}  // namespace zarvo::platform
