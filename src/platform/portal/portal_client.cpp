/*
 * Talks to the desktop portal over a private D-Bus connection and turns its call-then-signal
 * requests into one blocking call. request() subscribes to the Response signal, makes the method
 * call and then iterates the client's own main context until the handler has filled a shared
 * ResponseWait. Standing subscriptions made with subscribe() are delivered by the same iterations,
 * so their handlers can also run while a request waits. connect() must come first, and the
 * destructor unsubscribes before it closes the connection.
 */
#include "platform/portal/portal_client.hpp"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace zarvo::platform {
namespace {

using Clock = std::chrono::steady_clock;
// Bounds the method's own reply only; the wait for the Response signal after it is bounded by the
// caller's patience.
constexpr int kCallTimeoutMs = 30000;
// How often a wait looks at its deadline and at `give_up`.
constexpr guint kWaitTickMs = 100;

AppError portal_error(std::string_view what, const GlibError& error) {
  return AppError::internal(fmt::format("{}: {}", what, error.message()));
}

// What a Response handler fills in; shared with the subscription, which may
// still deliver into it after the wait gave up.
struct ResponseWait {
  // Set once, by the first well-formed Response; later ones leave the stored answer alone.
  bool done = false;
  PortalResponse response;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  // The user data is a heap-allocated shared_ptr owned by the subscription, so the target lives as
  // long as a delivery is possible.
  auto& wait = **static_cast<std::shared_ptr<ResponseWait>*>(data);
  if (wait.done || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 code = 2;
  GVariant* results = nullptr;
  // The "@" format hands out a new reference, which VariantPtr takes over on the next line.
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  wait.response = {code, VariantPtr(results)};
  wait.done = true;
}

// GLib calls this once the subscription no longer needs its data; it frees that shared_ptr, not
// necessarily the ResponseWait itself.
void drop_wait(gpointer data) { delete static_cast<std::shared_ptr<ResponseWait>*>(data); }

// The callback has nothing to do: its source only has to stay alive and wake the iteration.
gboolean keep_ticking(gpointer) { return G_SOURCE_CONTINUE; }

}  // namespace

// Held by unique_ptr because GDBus keeps its raw address as user data, which must not move when
// the vector grows.
struct PortalClient::Subscription {
  guint id = 0;
  SignalHandler handler;
};

std::uint32_t portal_interface_version(std::string_view interface) {
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return 0;
  const std::string name(interface);
  const VariantPtr reply(
      g_dbus_connection_call_sync(bus.get(), kPortalService, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", name.c_str(), "version"), G_VARIANT_TYPE("(v)"),
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
  if (!reply) return 0;
  GVariant* value = nullptr;
  g_variant_get(reply.get(), "(v)", &value);
  // Unpacking "(v)" gives a new reference to the inner value, so it needs an owner of its own
  // besides the reply.
  const VariantPtr owned_value(value);
  return g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
}

std::string dictionary_text(GVariant* dictionary, const char* key) {
  if (dictionary == nullptr) return {};
  const char* text = nullptr;
  // The "&" formats lend a pointer into the dictionary; returning std::string copies the text, so
  // the result may outlive it.
  if (g_variant_lookup(dictionary, key, "&s", &text) || g_variant_lookup(dictionary, key, "&o", &text)) return text;
  return {};
}

Result<std::unique_ptr<PortalClient>> PortalClient::connect() {
  GlibError error;
  const GlibPtr<char> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!address) return fail(portal_error("Keine Sitzungsverbindung (D-Bus)", error));
  // A connection of its own: the portal names requests and sessions after
  // it, and closing it ends them all, whatever else of the program uses the
  // session bus.
  GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error.out()));
  if (!connection) return fail(portal_error("Keine Sitzungsverbindung (D-Bus)", error));
  // With exit-on-close set, GDBus would end the whole process when the bus goes away.
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  // Signals are delivered into the context that is the thread's default
  // when they are subscribed: this one, which only the client iterates.
  return std::unique_ptr<PortalClient>(
      new PortalClient(std::move(connection), GlibPtr<GMainContext>(g_main_context_new())));
}

PortalClient::PortalClient(GObjectPtr<GDBusConnection> connection, GlibPtr<GMainContext> context)
    : connection_(std::move(connection)), context_(std::move(context)) {}

PortalClient::~PortalClient() {
  // Done while the Subscription objects still exist, as their callbacks hold bare pointers to
  // them.
  for (const auto& subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(connection(), subscription->id);
  // Closing the connection ends every portal session it opened.
  g_dbus_connection_close_sync(connection(), nullptr, nullptr);
}

// The first token of process 4711 is "zarvo_4711_1". The counter is not atomic, so tokens must not
// be drawn from several threads at once.
std::string PortalClient::new_token() { return fmt::format("zarvo_{}_{}", ::getpid(), ++next_token_); }

std::string PortalClient::request_path(const std::string& token) const {
  // The portal names the request after the caller: ":1.42" becomes "1_42".
  std::string sender = g_dbus_connection_get_unique_name(connection());
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  std::ranges::replace(sender, '.', '_');
  // For caller ":1.42" and token "zarvo_4711_1" this is
  // "/org/freedesktop/portal/desktop/request/1_42/zarvo_4711_1".
  return fmt::format("{}/request/{}/{}", kPortalPath, sender, token);
}

// Blocks first in the method call and then in the wait loop; `give_up` is asked only in the loop.
// A refusal by the user is still a successful Result with a nonzero code, so callers must check
// the code too.
Result<PortalResponse> PortalClient::request(const char* interface, const char* method, GVariant* parameters,
                                             const std::string& token, std::chrono::milliseconds patience,
                                             const std::function<bool()>& give_up) {
  auto wait = std::make_shared<ResponseWait>();
  const auto subscribe_at = [&](const std::string& path) {
    // GDBus binds a subscription to the thread-default context of this moment; without the push
    // the Response would go to a context this wait does not iterate.
    g_main_context_push_thread_default(context());
    const guint id = g_dbus_connection_signal_subscribe(
        connection(), kPortalService, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_response, new std::shared_ptr<ResponseWait>(wait), drop_wait);
    g_main_context_pop_thread_default(context());
    return id;
  };
  // Subscribed before the call, so that an answer as quick as the reply
  // itself is not missed.
  const std::string expected = request_path(token);
  guint subscription = subscribe_at(expected);
  GlibError error;
  // A Response that arrives during this call is queued on the context and handled in the loop
  // below. The call consumes the floating `parameters`, so the caller must not release them.
  const VariantPtr reply(g_dbus_connection_call_sync(connection(), kPortalService, kPortalPath, interface, method,
                                                     parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                                                     kCallTimeoutMs, nullptr, error.out()));
  if (!reply) {
    g_dbus_connection_signal_unsubscribe(connection(), subscription);
    return fail(portal_error(fmt::format("{}.{}", interface, method), error));
  }
  const char* handle = nullptr;
  // `handle` points into `reply`, which therefore has to stay alive while it is used.
  g_variant_get(reply.get(), "(&o)", &handle);
  if (expected != handle) {
    // A portal older than the token rule names the request itself.
    g_dbus_connection_signal_unsubscribe(connection(), subscription);
    subscription = subscribe_at(handle);
  }

  // A blocking iteration returns only when a source is ready. Without this tick a silent portal
  // would hold the loop past its deadline; with it the overshoot is about 100 ms.
  const GlibPtr<GSource> tick(g_timeout_source_new(kWaitTickMs));
  g_source_set_callback(tick.get(), keep_ticking, nullptr, nullptr);
  g_source_attach(tick.get(), context());
  // Patience starts after the method's reply, so the whole request can take up to kCallTimeoutMs
  // longer.
  const auto deadline = Clock::now() + patience;
  g_main_context_push_thread_default(context());
  while (!wait->done && Clock::now() < deadline && !(give_up && give_up())) g_main_context_iteration(context(), TRUE);
  g_main_context_pop_thread_default(context());
  // Dropping our reference would not detach the source: the context holds one too, and the tick
  // would go on waking every later iteration.
  g_source_destroy(tick.get());
  g_dbus_connection_signal_unsubscribe(connection(), subscription);
  // Reached both when patience has run out and when `give_up` said so; a caller that needs the
  // difference must ask its own condition.
  if (!wait->done) return fail(AppError::internal(fmt::format("{}.{}: keine Antwort des Portals", interface, method)));
  return std::move(wait->response);
}

Result<VariantPtr> PortalClient::call(const char* interface, const char* method, GVariant* parameters) {
  GlibError error;
  // No reply type is demanded, so the caller has to check the shape of what it unpacks.
  VariantPtr reply(g_dbus_connection_call_sync(connection(), kPortalService, kPortalPath, interface, method, parameters,
                                               nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, error.out()));
  if (!reply) return fail(portal_error(fmt::format("{}.{}", interface, method), error));
  return reply;
}

void PortalClient::subscribe(const char* interface, const char* signal, SignalHandler on_signal) {
  auto subscription = std::make_unique<Subscription>(Subscription{0, std::move(on_signal)});
  const auto deliver = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters,
                          gpointer data) { static_cast<Subscription*>(data)->handler(parameters); };
  g_main_context_push_thread_default(context());
  // The id is filled in after the object exists, because the subscription needs its address as
  // user data.
  subscription->id =
      g_dbus_connection_signal_subscribe(connection(), kPortalService, interface, signal, kPortalPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, deliver, subscription.get(), nullptr);
  g_main_context_pop_thread_default(context());
  subscriptions_.push_back(std::move(subscription));
}

void PortalClient::close_session(const std::string& session_handle) {
  if (session_handle.empty()) return;
  // Waits at most five seconds and ignores errors: the session may already have ended on the
  // portal's side.
  const VariantPtr reply(g_dbus_connection_call_sync(connection(), kPortalService, session_handle.c_str(),
                                                     "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                                                     G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
}

}  // namespace zarvo::platform
