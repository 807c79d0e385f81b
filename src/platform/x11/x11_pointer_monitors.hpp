#pragma once
// Pointer and monitors of an X display: the monitors RandR reports, each cut
// to the work area the window manager announces (_NET_WORKAREA), with the
// scale of the Xft.dpi resource.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/monitor_layout.hpp"

#include "platform/pointer_monitors.hpp"
#include "platform/x11/x11_display.hpp"

namespace zarvo::platform {

class X11PointerMonitors final : public PointerMonitors {
 public:
  explicit X11PointerMonitors(X11Display display) : display_(std::move(display)) {}
  static Result<std::unique_ptr<X11PointerMonitors>> open();
  std::optional<PointerPosition> pointer() override;
  std::optional<MonitorArea> monitor_at(std::int32_t x, std::int32_t y) override;

 private:
  double scale();
  std::vector<ScreenRect> monitors();

  std::mutex mutex_;
  X11Display display_;
};

}  // namespace zarvo::platform
