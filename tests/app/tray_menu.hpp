#pragma once
// The program's tray menu as a status-notifier host sees it: the menu the
// indicator exports on the session bus, and a click on one of its entries.

#include <sys/types.h>

#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "platform/x11_desktop.hpp"

namespace zarvo::testing {

struct TrayMenu {
  std::string bus_name;
  std::string path;
};

inline std::string unique_names_on_the_bus() {
  return run_output(
      "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
      "--method org.freedesktop.DBus.ListNames");
}

// The exported menu of the process `pid`, none while there is none.
inline std::optional<TrayMenu> find_tray_menu(pid_t pid) {
  const std::string names = unique_names_on_the_bus();
  const std::regex unique_name("':[0-9.]+'");
  for (std::sregex_iterator it(names.begin(), names.end(), unique_name), end; it != end; ++it) {
    const std::string name = it->str().substr(1, it->str().size() - 2);
    const std::string owner = run_output(
        "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.GetConnectionUnixProcessID " +
        name + " 2>/dev/null");
    if (owner.find("uint32 " + std::to_string(pid) + ",") == std::string::npos) continue;
    const std::string tree =
        run_output("gdbus introspect --session --dest " + name + " --object-path / --recurse 2>/dev/null");
    std::smatch menu;
    if (std::regex_search(tree, menu, std::regex("node (/[^ ]*/Menu) "))) return TrayMenu{name, menu[1]};
  }
  return std::nullopt;
}

// Clicks the entry with this label as a tray host would; false when the
// menu has no such entry.
inline bool click_tray_entry(const TrayMenu& menu, const std::string& label) {
  const std::string target = " --dest " + menu.bus_name + " --object-path " + menu.path;
  const std::string layout =
      run_output("gdbus call --session" + target + " --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[\"label\"]'");
  std::smatch entry;
  if (!std::regex_search(layout, entry, std::regex("\\(([0-9]+), \\{'label': <'" + label + "'>"))) return false;
  run_output("gdbus call --session" + target + " --method com.canonical.dbusmenu.Event " + entry[1].str() +
             " clicked '<int32 0>' 0");
  return true;
}

}  // namespace zarvo::testing
