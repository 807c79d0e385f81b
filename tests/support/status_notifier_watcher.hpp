#pragma once
// A StatusNotifierWatcher of the test's own on the session bus, as a desktop
// panel runs one: it takes the items' registrations, and the test talks to
// a registered item as the panel's host would. It serves the bus from a
// thread of its own, so the item's side may be another process or the
// test's main loop.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/bus_service.hpp"

namespace zarvo::testing {

class FakeStatusNotifierWatcher {
 public:
  // Without a host the watcher takes items that nothing draws, as a
  // session without a panel does.
  explicit FakeStatusNotifierWatcher(bool with_host = true);
  FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
  FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

  // Owns org.kde.StatusNotifierWatcher; the reason when it does not.
  bool ready() const { return bus_.ready(); }
  const std::string& failure() const { return bus_.failure(); }

  // The services registered so far, in order.
  std::vector<std::string> items() const;
  // The first registered service; empty when none came within `patience`.
  std::string wait_for_item(std::chrono::milliseconds patience) const;

  // A method of the item's interface at /StatusNotifierItem with (x, y) = (0, 0)
  // ("Activate", "SecondaryActivate", "ContextMenu"); the error text or "".
  std::string call_item(const std::string& service, const std::string& method) const;
  // The item's property, printed as GVariant text; the error text prefixed
  // "error: ".
  std::string item_property(const std::string& service, const std::string& name) const;
  // Any call; the reply printed as GVariant text, or "error: " and the text.
  // `arguments` is consumed.
  std::string call(const std::string& service, const std::string& path, const std::string& interface,
                   const std::string& method, GVariant* arguments) const;
  // A host starts drawing the items.
  void register_host();
  // How often the items emitted the signal `name` of their interface.
  int signals_seen(const std::string& name) const;

 private:
  bool register_watcher(GDBusConnection* connection, GError** error);
  static void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                               GError**, gpointer self);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> items_;
  std::map<std::string, int> signals_;
  bool host_ = true;
  // Last: it serves the members above, and ends before they do.
  BusService bus_;
};

}  // namespace zarvo::testing
