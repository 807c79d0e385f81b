#pragma once
// The tray menu as desktops read it over the session bus
// (com.canonical.dbusmenu): every entry by its label, a click reported by the
// entry's id. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/glib_owner.hpp"
#include "platform/tray.hpp"

typedef struct _DbusmenuServer DbusmenuServer;

namespace zarvo::platform {

class DbusTrayMenu {
 public:
  // Exported at `path` on the session bus; `on_menu` gets the clicked id.
  DbusTrayMenu(const std::string& path, const std::vector<TrayMenuEntry>& entries,
               std::function<void(const std::string& entry_id)> on_menu);
  ~DbusTrayMenu();
  DbusTrayMenu(const DbusTrayMenu&) = delete;
  DbusTrayMenu& operator=(const DbusTrayMenu&) = delete;

 private:
  std::function<void(const std::string&)> on_menu_;
  GObjectPtr<DbusmenuServer> server_;
};

}  // namespace zarvo::platform
