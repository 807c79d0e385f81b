#pragma once
// The tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem) on the
// session bus: its image, title and tooltip, and the clicks that the
// desktop's host hands on. Whenever a StatusNotifierWatcher is on the bus,
// the item registers with it, so a host that starts after the program
// still finds it. A watcher alone draws nothing: the item counts as shown
// only while the watcher reports a registered StatusNotifierHost. Main
// thread only.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/glib_owner.hpp"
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
  // Whether a host shows the item: a watcher has it registered and reports
  // a host.
  std::function<void(bool shown)> on_shown;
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
  bool shown() const { return registered_ && host_; }

 private:
  StatusNotifierItem(GDBusConnection* connection, StatusNotifierItemSpec spec);
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                               GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_register_reply(GObject* connection, GAsyncResult* result, gpointer self);
  static void on_host_reply(GObject* connection, GAsyncResult* result, gpointer self);
  static void on_host_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*,
                             gpointer self);
  void ask_for_host();
  void note(bool registered, bool host);
  void emit(const char* signal, GVariant* parameters = nullptr);

  GObjectPtr<GDBusConnection> connection_;
  StatusNotifierItemSpec spec_;
  std::string bus_name_;
  bool owns_name_ = false;
  guint object_ = 0;
  guint watch_ = 0;
  guint host_signals_ = 0;
  std::string watcher_;  // the watcher's unique name while there is one
  bool registered_ = false;
  bool host_ = false;
  GObjectPtr<GCancellable> pending_;
};

}  // namespace zarvo::platform
