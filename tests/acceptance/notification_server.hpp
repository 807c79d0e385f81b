/*
 * A private GLib main loop on its own thread takes the D-Bus calls, and the test's thread reads
 * what they brought. The constructor starts that thread and blocks until the bus has granted or
 * denied the name, so a test asks ready() first and then wait_for(). The received list and the two
 * state flags are shared under one mutex, and a condition variable wakes the waiting side after
 * each change. The destructor ends the loop, and serve() then takes its registrations back on the
 * thread that made them.
 */
#pragma once
// A stand-in desktop notification service on the test's session bus: it
// owns org.freedesktop.Notifications, answers as a real one does and keeps
// every notification it is sent.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/glib_owner.hpp"

namespace zarvo::testing {

struct ReceivedNotification {
  std::string app;
  std::string summary;
  std::string body;
};

class NotificationServer {
 public:
  NotificationServer() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    // Waits for either outcome, not just for success. After ten seconds without one the
    // constructor returns anyway, with owned_ still false.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return settled_; });
  }
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;
  ~NotificationServer() {
    // serve() has acquired this context, so the quit is queued there and dispatched once the loop
    // runs. A direct g_main_loop_quit could come before g_main_loop_run, after settle(false) for
    // instance, and be lost, and join() would then hang.
    g_main_context_invoke(
        context_.get(),
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_.get());
    // serve() uses the members until its last line, so they may not be destroyed before it has
    // returned.
    thread_.join();
  }

  // Whether the service name is ours.
  bool ready() {
    std::lock_guard lock(mutex_);
    return owned_;
  }

  // Waits until a notification with `summary` came; none after `patience`.
  std::optional<ReceivedNotification> wait_for(const std::string& summary, std::chrono::seconds patience) {
    std::unique_lock lock(mutex_);
    std::optional<ReceivedNotification> found;
    // The scan covers the whole list, so a notification that came before this call counts too. Of
    // several with the same summary the latest wins: bodies "1" and then "2" give "2".
    changed_.wait_for(lock, patience, [&] {
      for (const auto& n : received_)
        if (n.summary == summary) found = n;
      return found.has_value();
    });
    return found;
  }

 private:
  // GDBus checks incoming calls against this description, so on_call can unpack the arguments of
  // Notify without testing their types.
  static constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.Notifications">
    <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface></node>)";

  // Runs on the server thread, whose context was the thread default at registration. next_id_ is
  // touched only here and so needs no lock.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* server = static_cast<NotificationServer*>(self);
    const std::string name(method);
    if (name == "Notify") {
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      // "&s" lends pointers into `parameters` without copying; the strings of ReceivedNotification
      // make the copies that outlive the call. A null for an "@" item skips it.
      g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr,
                    nullptr);
      {
        std::lock_guard lock(server->mutex_);
        server->received_.push_back({app, summary, body});
      }
      server->changed_.notify_all();
      // The record is stored before the reply goes out, so a sender that has its answer can be
      // sure the notification is in the list. Ids start at 1, since 0 is no valid notification id.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++server->next_id_));
    } else if (name == "GetCapabilities") {
      const gchar* capabilities[] = {"body", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "zarvo", "1", "1.2"));
    } else {
      // A null value is an empty reply, which is what CloseNotification, the one declared method
      // left, returns.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  void settle(bool owned) {
    {
      std::lock_guard lock(mutex_);
      owned_ = owned;
      settled_ = true;
    }
    changed_.notify_all();
  }

  void serve() {
    // Has to come before the registration and the name request: GDBus delivers their callbacks to
    // the context that is the thread's default at that moment, and this is the one the loop below
    // runs.
    g_main_context_push_thread_default(context_.get());
    platform::GObjectPtr<GDBusConnection> owned_bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    GDBusConnection* bus = owned_bus.get();
    // Without a bus the node stays empty too, so the one test of `node` covers both failures.
    platform::GlibPtr<GDBusNodeInfo> node(bus != nullptr ? g_dbus_node_info_new_for_xml(kInterface, nullptr) : nullptr);
    guint owner = 0;
    guint registration = 0;
    if (node) {
      static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so a client that sees the name
      // already finds something answering at the path.
      registration = g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
      owner = g_bus_own_name_on_connection(
          bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, gpointer self) { static_cast<NotificationServer*>(self)->settle(true); },
          [](GDBusConnection*, const gchar*, gpointer self) { static_cast<NotificationServer*>(self)->settle(false); },
          this, nullptr);
    } else {
      settle(false);
    }
    g_main_loop_run(loop_.get());
    if (owner != 0) g_bus_unown_name(owner);
    // The bus connection is shared and outlives this server: a later server
    // registers the same path anew.
    if (registration != 0) g_dbus_connection_unregister_object(bus, registration);
    node.reset();
    owned_bus.reset();
    g_main_context_pop_thread_default(context_.get());
  }

  platform::GlibPtr<GMainContext> context_{g_main_context_new()};
  platform::GlibPtr<GMainLoop> loop_{g_main_loop_new(context_.get(), FALSE)};
  // Started in the constructor's body, when the members declared below it exist as well.
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool settled_ = false;
  bool owned_ = false;
  guint32 next_id_ = 0;
  std::vector<ReceivedNotification> received_;
};

}  // namespace zarvo::testing
