/*
 * Builds a dbusmenu tree from the tray entries and lets a server export it at the given path. A
 * click travels from the menu item's signal through its Activation to the one callback the object
 * holds.
 */
#include "platform/freedesktop/dbus_tray_menu.hpp"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include "platform/glib_owner.hpp"

namespace zarvo::platform {
namespace {

// Points to the callback instead of copying it, so the pointed-to function must outlive the menu
// item.
struct Activation {
  const std::function<void(const std::string&)>* on_menu;
  std::string id;
};

GObjectPtr<DbusmenuMenuitem> menu_item(const TrayMenuEntry& entry,
                                       const std::function<void(const std::string&)>& on_menu) {
  GObjectPtr<DbusmenuMenuitem> item(dbusmenu_menuitem_new());
  if (entry.is_separator()) {
    dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    return item;
  }
  dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
  // The Activation belongs to the signal connection and is deleted with it.
  g_signal_connect_data(
      item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer p) {
        const auto* activation = static_cast<Activation*>(p);
        if (*activation->on_menu) (*activation->on_menu)(activation->id);
      }),
      new Activation{&on_menu, entry.id}, [](gpointer p, GClosure*) { delete static_cast<Activation*>(p); },
      GConnectFlags{});
  return item;
}

}  // namespace

DbusTrayMenu::DbusTrayMenu(const std::string& path, const std::vector<TrayMenuEntry>& entries,
                           std::function<void(const std::string& entry_id)> on_menu)
    : on_menu_(std::move(on_menu)), server_(dbusmenu_server_new(path.c_str())) {
  const GObjectPtr<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
  // The items get the member `on_menu_`, since the parameter has been moved from and ends with the
  // constructor. The root takes its own reference to each child, so the temporary one may go.
  for (const auto& entry : entries) dbusmenu_menuitem_child_append(root.get(), menu_item(entry, on_menu_).get());
  dbusmenu_server_set_root(server_.get(), root.get());
}

// The server takes the menu off the bus when it goes; the entries' handlers
// go with it.
DbusTrayMenu::~DbusTrayMenu() = default;

}  // namespace zarvo::platform
