#pragma once
// Tray icons as StatusNotifier items on the session bus, with their menus
// exported there (dbusmenu). While no StatusNotifier host shows the item, the
// icon sits in the classic system tray instead. A desktop may have neither
// (stock GNOME): the icon then exists but nobody draws it. Main thread only.
//
// A desktop's host sends Activate on a left click, which reaches `on_click`
// as the release of the left button; hosts that send none still open the
// menu.

#include <map>
#include <memory>
#include <string>

#include "platform/tray.hpp"

namespace zarvo::platform {

class StatusNotifierTray final : public TrayHost {
 public:
  StatusNotifierTray();
  ~StatusNotifierTray() override;

  // Fails when the icon can be shown nowhere: no session bus and no
  // classic system tray. One icon per program: the bus item has one path.
  Result<void> create(TraySpec spec) override;
  bool has_icon(std::string_view id) override;
  bool is_shown(std::string_view id) override;
  Result<void> set_tooltip(std::string_view id, std::string_view tooltip) override;

 private:
  struct Icon;
  std::map<std::string, std::unique_ptr<Icon>, std::less<>> icons_;
};

}  // namespace zarvo::platform
