#pragma once
// The desktop portal (org.freedesktop.portal.Desktop on the session bus)
// through GDBus: a connection of its own, whose signals arrive on a main
// context of its own, and the portal's request pattern: a call names a
// token, the portal answers later with a Response signal on the request
// object that token gives.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// What the portal answered to a request: 0 success, 1 the user said no,
// 2 anything else; `results` is its a{sv} dictionary.
struct PortalResponse {
  std::uint32_t code = 2;
  VariantPtr results;
};

// The portal's interface `interface` with its "version" property; 0 when
// the portal or the interface is missing (asked on the default session bus).
std::uint32_t portal_interface_version(std::string_view interface);

// A string member of an a{sv} dictionary ('s' or 'o'); empty when missing.
std::string dictionary_text(GVariant* dictionary, const char* key);

class PortalClient {
 public:
  // Connects to the session bus; the signals of this connection are
  // delivered while someone iterates `context()`.
  static Result<std::unique_ptr<PortalClient>> connect();
  ~PortalClient();
  PortalClient(const PortalClient&) = delete;
  PortalClient& operator=(const PortalClient&) = delete;

  GDBusConnection* connection() const { return connection_.get(); }
  GMainContext* context() const { return context_.get(); }

  // A token for handle_token or session_handle_token, unique in this
  // connection.
  std::string new_token();

  // Calls `method` of `interface` with `parameters` (a floating tuple whose
  // options carry handle_token = `token`) and iterates the context until
  // the Response comes, `patience` passes or `give_up` says so. The calling
  // thread must be the only one iterating the context meanwhile.
  Result<PortalResponse> request(const char* interface, const char* method, GVariant* parameters,
                                 const std::string& token, std::chrono::milliseconds patience,
                                 const std::function<bool()>& give_up = {});

  // A plain method call, for methods without a Response.
  Result<VariantPtr> call(const char* interface, const char* method, GVariant* parameters);

  // Subscribes `on_signal` to `signal` of `interface` from the portal; the
  // handler runs inside an iteration of the context. Gone with the client.
  using SignalHandler = std::function<void(GVariant* parameters)>;
  void subscribe(const char* interface, const char* signal, SignalHandler on_signal);

  // Ends a portal session (org.freedesktop.portal.Session.Close).
  void close_session(const std::string& session_handle);

 private:
  PortalClient(GObjectPtr<GDBusConnection> connection, GlibPtr<GMainContext> context);
  std::string request_path(const std::string& token) const;

  GObjectPtr<GDBusConnection> connection_;
  GlibPtr<GMainContext> context_;
  std::uint64_t next_token_ = 0;
  struct Subscription;
  std::vector<std::unique_ptr<Subscription>> subscriptions_;
};

}  // namespace zarvo::platform
