#pragma once
// Tray icons as StatusNotifier items (libayatana-appindicator), which fall
// back to a classic tray icon when no host is running. Main thread only.
//
// The indicator protocol reports no clicks on the icon itself: the menu is
// the only way in, and `on_click` is not called.

#include <map>
#include <memory>
#include <string>

#include "platform/tray.hpp"

namespace zarvo::platform {

class AppIndicatorTray final : public TrayHost {
 public:
  AppIndicatorTray();
  ~AppIndicatorTray() override;

  Result<void> create(TraySpec spec) override;
  bool has_icon(std::string_view id) override;
  Result<void> set_tooltip(std::string_view id, std::string_view tooltip) override;

 private:
  struct Icon;
  std::map<std::string, std::unique_ptr<Icon>, std::less<>> icons_;
};

}  // namespace zarvo::platform
