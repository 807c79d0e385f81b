/*
 * Serves a watcher object on the session bus and lets a test act as the host towards registered
 * items. Bus callbacks record registrations and signals under one mutex, while the test's thread
 * reads copies or waits on the condition variable. Calls to an item go out over the same
 * connection and come back as printed text, with failures marked by a prefix.
 */
#include "support/status_notifier_watcher.hpp"

#include "platform/glib_owner.hpp"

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

// The reply is the whole result tuple, so a method without results prints as "()" and a string
// variant as "(<'Active'>,)".
std::string printed(const platform::VariantPtr& reply, const platform::GlibError& error) {
  if (!reply) return "error: " + error.message();
  return platform::GlibPtr<char>(g_variant_print(reply.get(), FALSE)).get();
}

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(bool with_host)
    : host_(with_host), bus_("org.kde.StatusNotifierWatcher", [this](GDBusConnection* connection, GError** error) {
        return register_watcher(connection, error);
      }) {}

bool FakeStatusNotifierWatcher::register_watcher(GDBusConnection* connection, GError** error) {
  // The registration keeps its own reference to the interface description, so the parsed node can
  // be released on return.
  const platform::GlibPtr<GDBusNodeInfo> node(g_dbus_node_info_new_for_xml(kWatcherXml, error));
  if (!node) return false;
  // The null entry is the property setter, which is not needed because the XML declares its
  // properties read-only.
  static const GDBusInterfaceVTable vtable{
      &FakeStatusNotifierWatcher::on_method, &FakeStatusNotifierWatcher::on_property, nullptr, {}};
  const bool registered = g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", node->interfaces[0],
                                                            &vtable, this, nullptr, error) != 0;
  if (!registered) return false;
  // The null sender and path match signals from any item at any object, so the counts are kept per
  // signal name and not per item.
  g_dbus_connection_signal_subscribe(
      connection, nullptr, "org.kde.StatusNotifierItem", nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*, gpointer p) {
        auto* self = static_cast<FakeStatusNotifierWatcher*>(p);
        std::lock_guard lock(self->mutex_);
        ++self->signals_[signal];
      },
      this, nullptr);
  return true;
}

void FakeStatusNotifierWatcher::register_host() {
  {
    // The flag changes before the signal goes out, so an item that answers by reading
    // IsStatusNotifierHostRegistered gets true.
    std::lock_guard lock(mutex_);
    host_ = true;
  }
  (void)g_dbus_connection_emit_signal(bus_.connection(), nullptr, "/StatusNotifierWatcher",
                                      "org.kde.StatusNotifierWatcher", "StatusNotifierHostRegistered", nullptr,
                                      nullptr);
}

void FakeStatusNotifierWatcher::on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                          gpointer p) {
  auto* self = static_cast<FakeStatusNotifierWatcher*>(p);
  // RegisterStatusNotifierHost only gets the empty reply below; it does not change host_.
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    // "&s" borrows the string from `parameters`, so it is copied and not freed. From the sender
    // ":1.42", "/StatusNotifierItem" is stored as ":1.42", while "org.example.Item" is stored as
    // it is. A repeated registration is added again.
    g_variant_get(parameters, "(&s)", &service);
    // A path alone names an object of the caller.
    const std::string name = service[0] == '/' ? std::string(sender) : std::string(service);
    {
      std::lock_guard lock(self->mutex_);
      self->items_.push_back(name);
    }
    self->changed_.notify_all();
  }
  // An invocation must be answered, or the caller waits until its timeout; null stands for an
  // empty result.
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
  // The remaining declared property is the item list. items() takes the mutex itself, so it must
  // not be held here: the mutex is not recursive.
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
  // The condition is tested before waiting, so an item that registered earlier is returned at
  // once, and a wake-up without an item goes back to waiting.
  if (!changed_.wait_for(lock, patience, [this] { return !items_.empty(); })) return {};
  return items_.front();
}

std::string FakeStatusNotifierWatcher::call(const std::string& service, const std::string& path,
                                            const std::string& interface, const std::string& method,
                                            GVariant* arguments) const {
  platform::GlibError error;
  // Blocks for at most 10000 ms. The mutex is not held, so the callbacks can still record what the
  // item does meanwhile.
  const platform::VariantPtr reply(g_dbus_connection_call_sync(bus_.connection(), service.c_str(), path.c_str(),
                                                               interface.c_str(), method.c_str(), arguments, nullptr,
                                                               G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, error.out()));
  return printed(reply, error);
}

std::string FakeStatusNotifierWatcher::call_item(const std::string& service, const std::string& method) const {
  const auto reply =
      call(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", 0, 0));
  // A successful reply such as "()" is turned into an empty string; an error keeps its "error: "
  // prefix.
  return reply.starts_with("error: ") ? reply : "";
}

std::string FakeStatusNotifierWatcher::item_property(const std::string& service, const std::string& name) const {
  // Goes through the standard Properties interface, so the value arrives wrapped in a variant:
  // "(<'Active'>,)" and not "Active".
  return call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
              g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()));
}

int FakeStatusNotifierWatcher::signals_seen(const std::string& name) const {
  std::lock_guard lock(mutex_);
  // A signal that was not seen has no entry and counts as 0.
  const auto found = signals_.find(name);
  return found == signals_.end() ? 0 : found->second;
}

}  // namespace zarvo::testing
