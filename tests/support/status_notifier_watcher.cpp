#include "support/status_notifier_watcher.hpp"

namespace zarvo::testing {
namespace {

constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

std::string printed(GVariant* reply, GError* error) {
  if (reply == nullptr) {
    std::string text = "error: " + std::string(error->message);
    g_error_free(error);
    return text;
  }
  gchar* text = g_variant_print(reply, FALSE);
  std::string result(text);
  g_free(text);
  g_variant_unref(reply);
  return result;
}

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(bool with_host) : host_(with_host), thread_([this] { serve(); }) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return started_; });
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
  // Queued on the watcher's own context: a quit before the loop runs would
  // be lost.
  if (loop_ != nullptr) {
    g_main_context_invoke(
        context_,
        +[](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
  }
  thread_.join();
}

void FakeStatusNotifierWatcher::serve() {
  context_ = g_main_context_new();
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address != nullptr) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  GDBusNodeInfo* node = connection_ != nullptr ? g_dbus_node_info_new_for_xml(kWatcherXml, &error) : nullptr;
  static const GDBusInterfaceVTable vtable{
      &FakeStatusNotifierWatcher::on_method, &FakeStatusNotifierWatcher::on_property, nullptr, {}};
  if (node != nullptr && g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node->interfaces[0],
                                                           &vtable, this, nullptr, &error) != 0) {
    g_dbus_connection_signal_subscribe(
        connection_, nullptr, "org.kde.StatusNotifierItem", nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*, gpointer p) {
          auto* self = static_cast<FakeStatusNotifierWatcher*>(p);
          std::lock_guard lock(self->mutex_);
          ++self->signals_[signal];
        },
        this, nullptr);
    const std::string owned =
        printed(g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "RequestName",
                                            g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4U),
                                            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error),
                error);
    error = nullptr;
    if (owned != "(1,)") failure_ = "the watcher's name is not ours: " + owned;
  } else {
    failure_ = error != nullptr ? error->message : "no session bus";
  }
  if (error != nullptr) g_error_free(error);
  if (node != nullptr) g_dbus_node_info_unref(node);
  if (failure_.empty()) loop_ = g_main_loop_new(context_, FALSE);
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  changed_.notify_all();
  if (loop_ != nullptr) {
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
  }
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void FakeStatusNotifierWatcher::register_host() {
  {
    std::lock_guard lock(mutex_);
    host_ = true;
  }
  (void)g_dbus_connection_emit_signal(connection_, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierHostRegistered", nullptr, nullptr);
}

void FakeStatusNotifierWatcher::on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                          gpointer p) {
  auto* self = static_cast<FakeStatusNotifierWatcher*>(p);
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // A path alone names an object of the caller.
    const std::string name = service[0] == '/' ? std::string(sender) : std::string(service);
    {
      std::lock_guard lock(self->mutex_);
      self->items_.push_back(name);
    }
    self->changed_.notify_all();
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* FakeStatusNotifierWatcher::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                 const gchar* property, GError**, gpointer p) {
  auto* self = static_cast<FakeStatusNotifierWatcher*>(p);
  const std::string_view name(property);
  if (name == "IsStatusNotifierHostRegistered") {
    std::lock_guard lock(self->mutex_);
    return g_variant_new_boolean(self->host_ ? TRUE : FALSE);
  }
  if (name == "ProtocolVersion") return g_variant_new_int32(0);
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& item : self->items()) g_variant_builder_add(&list, "s", item.c_str());
  return g_variant_builder_end(&list);
}

std::vector<std::string> FakeStatusNotifierWatcher::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

std::string FakeStatusNotifierWatcher::wait_for_item(std::chrono::milliseconds patience) const {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, patience, [this] { return !items_.empty(); })) return {};
  return items_.front();
}

std::string FakeStatusNotifierWatcher::call(const std::string& service, const std::string& path,
                                            const std::string& interface, const std::string& method,
                                            GVariant* arguments) const {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(connection_, service.c_str(), path.c_str(), interface.c_str(), method.c_str(),
                                  arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  return printed(reply, error);
}

std::string FakeStatusNotifierWatcher::call_item(const std::string& service, const std::string& method) const {
  const auto reply =
      call(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", 0, 0));
  return reply.starts_with("error: ") ? reply : "";
}

std::string FakeStatusNotifierWatcher::item_property(const std::string& service, const std::string& name) const {
  return call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
              g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()));
}

int FakeStatusNotifierWatcher::signals_seen(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = signals_.find(name);
  return found == signals_.end() ? 0 : found->second;
}

}  // namespace zarvo::testing
