/*
 * Puts a tray icon on the session bus as a StatusNotifierItem and keeps track of whether any host
 * shows it. serve() exports the object, takes a bus name and watches for the watcher; from then on
 * everything is driven by callbacks. When the watcher appears, the item registers there, then asks
 * whether a host is present, and each result ends in note(), which reports changes through
 * on_shown. The callbacks carry a plain pointer to the item, so the destructor has to end every
 * source of them.
 */
#include "platform/freedesktop/status_notifier_item.hpp"

#include <unistd.h>

#include <atomic>

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::platform {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Makes RequestName refuse a taken name at once instead of putting the caller in a queue for it.
constexpr guint32 kNameDoNotQueue = 4;
constexpr guint32 kNamePrimaryOwner = 1;

// GDBus answers introspection from this text and admits only the members it declares. on_property
// must return exactly the type given here for each property.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // Parsed on the first call and never freed, because the returned interface belongs to the node.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node->interfaces[0];
}

// The process id separates programs and the counter separates items within one, so process 4711
// gets names ending in -4711-1, then -4711-2. The counter is atomic, so calls from several threads
// get different names.
std::string next_bus_name() {
  static std::atomic<int> count{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

// The protocol's pixmaps are ARGB32 in network byte order.
GVariant* pixmaps(const RgbaImage& image) {
  // The type is stated because an empty image gives an empty list, which must still be an a(iiay).
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (!image.empty()) {
    std::vector<guint8> argb(image.rgba.size());
    // Moves alpha from the end to the front: the bytes 10 20 30 FF become FF 10 20 30. Writing
    // single bytes gives network order on every machine. The bound leaves out an incomplete pixel
    // at the end.
    for (std::size_t pixel = 0; pixel + 3 < image.rgba.size(); pixel += 4) {
      argb[pixel] = image.rgba[pixel + 3];
      argb[pixel + 1] = image.rgba[pixel];
      argb[pixel + 2] = image.rgba[pixel + 1];
      argb[pixel + 3] = image.rgba[pixel + 2];
    }
    // Copies the bytes, so the vector may go. The result is floating and the "@ay" below takes it
    // over.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", image.width, image.height, bytes);
  }
  return g_variant_builder_end(&list);
}

Result<void> own_name(GDBusConnection* connection, const std::string& name) {
  GlibError error;
  const VariantPtr reply(
      g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", name.c_str(), kNameDoNotQueue),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
  if (!reply) return fail(AppError::internal("Busname " + name + " nicht erhalten: " + error.message()));
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  // Any answer but primary owner is a failure, even that this connection has the name already.
  if (answer != kNamePrimaryOwner) return fail(AppError::internal("Busname " + name + " ist vergeben"));
  return {};
}

}  // namespace

// Does nothing on the bus yet; serve() does that, where a failure can be returned.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, StatusNotifierItemSpec spec)
    : connection_(ref_of(connection)), spec_(std::move(spec)), bus_name_(next_bus_name()),
      pending_(g_cancellable_new()) {}

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::serve(GDBusConnection* connection,
                                                                      StatusNotifierItemSpec spec) {
  // Created on the heap first, since the callbacks below get its address. On an early return the
  // destructor undoes just the steps whose ids or flag are already set.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(connection, std::move(spec)));
  static const GDBusInterfaceVTable vtable{
      &StatusNotifierItem::on_method, &StatusNotifierItem::on_property, nullptr, {}};
  GlibError error;
  // Exported before the name is taken and announced, so a host that learns the name finds the
  // object there. The null setter in the table fits the read-only properties.
  item->object_ = g_dbus_connection_register_object(connection, kStatusNotifierItemPath, item_interface(), &vtable,
                                                    item.get(), nullptr, error.out());
  if (item->object_ == 0) return fail(AppError::internal("Tray-Symbol nicht auf dem Sitzungsbus: " + error.message()));
  TRY(own_name(connection, item->bus_name_));
  item->owns_name_ = true;
  // Accepts any sender, because the watcher's unique name is not known yet; on_host_signal
  // compares it later.
  item->host_signals_ = g_dbus_connection_signal_subscribe(connection, nullptr, kStatusNotifierWatcher, nullptr,
                                                           "/StatusNotifierWatcher", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                           &StatusNotifierItem::on_host_signal, item.get(), nullptr);
  // Comes last, as its callback announces the bus name. GDBus also reports the state at the start,
  // so a watcher that is already running is found as well.
  item->watch_ = g_bus_watch_name_on_connection(connection, kStatusNotifierWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                &StatusNotifierItem::on_watcher_appeared,
                                                &StatusNotifierItem::on_watcher_vanished, item.get(), nullptr);
  return item;
}

StatusNotifierItem::~StatusNotifierItem() {
  // Replies still under way then finish as cancelled, and their callbacks return before they touch
  // the item.
  g_cancellable_cancel(pending_.get());
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  if (host_signals_ != 0) g_dbus_connection_signal_unsubscribe(connection_.get(), host_signals_);
  if (object_ != 0) g_dbus_connection_unregister_object(connection_.get(), object_);
  if (owns_name_) {
    // The connection is shared and may live on, so the name has to be given back explicitly. No
    // callback is passed, so nothing refers to the item afterwards.
    g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ReleaseName", g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
  }
}

// The text serves as title and tooltip, hence two signals. They carry no value: hosts read the
// property again, so the text is stored first.
void StatusNotifierItem::set_tooltip(std::string tooltip) {
  spec_.tooltip = std::move(tooltip);
  emit("NewTitle");
  emit("NewToolTip");
}

void StatusNotifierItem::emit(const char* signal, GVariant* parameters) {
  (void)g_dbus_connection_emit_signal(connection_.get(), nullptr, kStatusNotifierItemPath, kItemInterface, signal,
                                      parameters, nullptr);
}

// Clicks arrive as finished actions without a button state, so they are passed on as a button
// release; the coordinates are ignored. Scroll is answered and has no other effect.
void StatusNotifierItem::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  // Answered first: the handlers may end the program.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  const std::string_view name(method);
  if (name == "Activate" && item.spec_.on_click) {
    item.spec_.on_click({MouseButton::left, ButtonState::up});
  } else if (name == "SecondaryActivate" && item.spec_.on_click) {
    item.spec_.on_click({MouseButton::middle, ButtonState::up});
  } else if (name == "ContextMenu" && item.spec_.on_context_menu) {
    item.spec_.on_context_menu();
  }
}

// Called for each property a host reads; the value is built anew from the spec and returned
// floating for GDBus to take.
GVariant* StatusNotifierItem::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                          const gchar* property, GError**, gpointer self) {
  const auto& item = *static_cast<StatusNotifierItem*>(self);
  const std::string_view name(property);
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(item.spec_.id.c_str());
  if (name == "Title") return g_variant_new_string(item.spec_.tooltip.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // Must stand before the suffix test below, which would also match this name and answer with an
  // empty list.
  if (name == "IconPixmap") return pixmaps(item.spec_.icon);
  if (name.ends_with("Pixmap")) return pixmaps({});
  if (name == "ToolTip") {
    // In order: icon name, icon pixmaps, title and text. Only the title is filled.
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}), item.spec_.tooltip.c_str(), "");
  }
  // Not a menu only: hosts send Activate on a left click.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  // The path must be a valid D-Bus object path, or GLib refuses to build the value.
  if (name == "Menu") return g_variant_new_object_path(item.spec_.menu_path.c_str());
  return g_variant_new_string("");  // the unused icon and movie names
}

// Runs again for each new watcher, so the item registers anew after the desktop's panel restarts.
// The owner is the watcher's unique name, used as the address of later calls and to check the
// sender of signals.
void StatusNotifierItem::on_watcher_appeared(GDBusConnection* connection, const gchar*, const gchar* owner,
                                             gpointer self) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  item.watcher_ = owner;
  g_dbus_connection_call(connection, owner, "/StatusNotifierWatcher", kStatusNotifierWatcher,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", item.bus_name_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, item.pending_.get(), &StatusNotifierItem::on_register_reply, self);
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  item.watcher_.clear();
  // Without a watcher neither the registration nor the host holds any longer.
  item.note(false, false);
}

void StatusNotifierItem::on_register_reply(GObject* connection, GAsyncResult* result, gpointer self) {
  GlibError error;
  const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, error.out()));
  // A cancelled call belongs to an item that is gone.
  if (error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // Only now may the pointer be used, since a cancelled call has returned above.
  auto& item = *static_cast<StatusNotifierItem*>(self);
  const bool registered = reply != nullptr;
  if (registered) {
    log::debug(kDesktopLogTarget, "Tray-Symbol beim Statusbereich angemeldet", {{"name", item.bus_name_}});
  } else {
    log::warn(kDesktopLogTarget, "Tray-Symbol nicht beim Statusbereich angemeldet", {{"error", error.message()}});
  }
  // Keeps the host state as it was; the question that follows brings the current one.
  item.note(registered, item.host_);
  if (registered) item.ask_for_host();
}

// The answer comes later in on_host_reply. With no watcher there is nobody to ask.
void StatusNotifierItem::ask_for_host() {
  if (watcher_.empty()) return;
  g_dbus_connection_call(
      connection_.get(), watcher_.c_str(), "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kStatusNotifierWatcher, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, pending_.get(), &StatusNotifierItem::on_host_reply, this);
}

void StatusNotifierItem::on_host_reply(GObject* connection, GAsyncResult* result, gpointer self) {
  GlibError error;
  const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, error.out()));
  if (error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // Stays false when the watcher gives an error, so an unanswered question counts as no host.
  bool host = false;
  if (reply) {
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    // Unpacking "v" hands out a reference of its own, which this releases.
    const VariantPtr owned_value(value);
    // A variant can hold any type, so it is checked before it is read as a boolean.
    host = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  }
  auto& item = *static_cast<StatusNotifierItem*>(self);
  if (!host) log::info(kDesktopLogTarget, "Kein Statusbereich zeigt das Tray-Symbol", {{"name", item.bus_name_}});
  item.note(item.registered_, host);
}

// A host that comes or goes changes whether anyone shows the item.
void StatusNotifierItem::on_host_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                        const gchar* signal, GVariant*, gpointer self) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  // Drops signals from anyone but the current watcher, and all of them while there is none.
  if (item.watcher_.empty() || item.watcher_ != sender) return;
  const std::string_view name(signal);
  if (name == "StatusNotifierHostRegistered") item.note(item.registered_, true);
  // Another host may still be there, so the watcher is asked instead of assuming none.
  if (name == "StatusNotifierHostUnregistered") item.ask_for_host();
}

// Compares shown() before and after the change, so repeated reports of the same state do not reach
// on_shown. Both fields are set before the handler runs, so it sees the new state.
void StatusNotifierItem::note(bool registered, bool host) {
  const bool was_shown = shown();
  registered_ = registered;
  host_ = host;
  if (shown() != was_shown && spec_.on_shown) spec_.on_shown(shown());
}

}  // namespace zarvo::platform
