#pragma once
// The tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem) on the
// session bus: its image, title and tooltip, and the clicks that the
// desktop's host hands on. Whenever a StatusNotifierWatcher is on the bus,
// the item registers with it, so a host that starts after the program
// still finds it. Main thread only.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/rgba_image.hpp"
#include "platform/tray.hpp"

namespace zarvo::platform {

inline constexpr const char* kStatusNotifierItemPath = "/StatusNotifierItem";
inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";

struct StatusNotifierItemSpec {
  std::string id;
  RgbaImage icon;
  std::string tooltip;
  std::string menu_path;  // where the item's menu is exported
  // Activate is the host's left click, SecondaryActivate its middle click.
  std::function<void(const TrayClick& click)> on_click;
  // A host that draws no menu of its own asks the item to open it.
  std::function<void()> on_context_menu;
  // Whether a watcher has the item registered: while none has, no host
  // shows it.
  std::function<void(bool registered)> on_registered;
};

class StatusNotifierItem {
 public:
  // Owns the item's bus name and exports the item; fails when the bus
  // refuses either.
  static Result<std::unique_ptr<StatusNotifierItem>> serve(GDBusConnection* connection, StatusNotifierItemSpec spec);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Shown as the item's title and its tooltip.
  void set_tooltip(std::string tooltip);
  const std::string& bus_name() const { return bus_name_; }

 private:
  StatusNotifierItem(GDBusConnection* connection, StatusNotifierItemSpec spec);
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                               GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_register_reply(GObject* connection, GAsyncResult* result, gpointer self);
  void emit(const char* signal, GVariant* parameters = nullptr);

  GDBusConnection* connection_;
  StatusNotifierItemSpec spec_;
  std::string bus_name_;
  bool owns_name_ = false;
  guint object_ = 0;
  guint watch_ = 0;
  GCancellable* pending_ = nullptr;
};

}  // namespace zarvo::platform
