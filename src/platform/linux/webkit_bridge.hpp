#pragma once
// The one place where pages and back end meet on WebKitGTK.
//
// Pages are served from the scheme "zarvo", host "app" (zarvo://app/index.html).
// In:  the page posts the JSON text {id, cmd, args} with
//      window.webkit.messageHandlers.zarvo.postMessage(...).
// Out: window.__zarvo.reply(id, {ok: value}) or ({err: error}), and
//      window.__zarvo.event(name, payload) for events.
// At document start every page of ours gets window.__zarvo_window = "<label>".
//
// Only our own pages have a channel: navigation away from the scheme is
// refused (addresses the user clicked open in the default handler), and a
// message that arrives while the view shows anything else is dropped.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/asset_server.hpp"
#include "platform/command_call.hpp"
#include "platform/command_gate.hpp"
#include "platform/opener.hpp"

namespace zarvo::platform {

inline constexpr std::string_view kAppScheme = "zarvo";
inline constexpr std::string_view kAppOrigin = "zarvo://app";

std::string app_url(std::string_view page);
bool is_app_url(std::string_view url);

// Serves the embedded files on the app scheme; HTML carries `csp` as its
// Content-Security-Policy header. `server` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetServer& server, std::string csp);

struct BridgeHandlers {
  // A well-formed call from one of our pages; `reply` answers into the view.
  std::function<void(CommandCall call)> on_call;
  Opener* opener = nullptr;  // for addresses the user followed; may be null
};

// A web view whose pages know their window and carry the command channel.
// The handlers must outlive the view. With a `related` view the new one
// shares its web process (and its context) instead of starting its own.
WebKitWebView* create_bridged_view(WebKitWebContext* context, const std::string& label,
                                   const BridgeHandlers& handlers, WebKitWebView* related = nullptr);

// Sends an event to the page in `view`; `payload_json` must be JSON.
void send_event(WebKitWebView* view, std::string_view name, std::string_view payload_json);

}  // namespace zarvo::platform
