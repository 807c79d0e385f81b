#pragma once
// The message bridge between our pages and the back end on WebKitGTK.
//
// In:  the page posts the JSON text {id, cmd, args} with
//      window.webkit.messageHandlers.zarvo.postMessage(...), and says with
//      window.webkit.messageHandlers.zarvo_listening.postMessage('') that
//      its event listeners are in place.
// Out: window.__zarvo.reply(id, {ok: value}) or ({err: error}), and
//      window.__zarvo.event(name, payload) for events.
// At document start every page of ours gets window.__zarvo_window = "<label>".
//
// Only our own pages have a channel: a message that arrives while the view
// shows anything else is dropped, and navigation away from the app scheme
// is refused (see webkit_navigation_policy).

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/command_call.hpp"
#include "platform/command_gate.hpp"
#include "platform/gtk/webkit_app_scheme.hpp"
#include "platform/opener.hpp"

namespace zarvo::platform {

struct BridgeHandlers {
  // A well-formed call from one of our pages; `reply` answers into the view.
  std::function<void(CommandCall call)> on_call;
  // The view begins a new document: the listeners of the old one are gone.
  std::function<void(const std::string& label)> on_document_started;
  // The page's event listeners are in place.
  std::function<void(const std::string& label)> on_page_listens;
  // The view's web process ended (shared by all our views: it ends for each);
  // `cause` says why, in words for the log.
  std::function<void(const std::string& label, const std::string& cause)> on_web_process_ended;
  Opener* opener = nullptr;  // for addresses the user followed; may be null
};

// A web view whose pages know their window and carry the command channel.
// The handlers must outlive the view. With a `related` view the new one
// shares its web process (and its context) instead of starting its own.
WebKitWebView* create_bridged_view(WebKitWebContext* context, const std::string& label, const BridgeHandlers& handlers,
                                   WebKitWebView* related = nullptr);

// Sends an event to the page in `view`; `payload_json` must be JSON.
void send_event(WebKitWebView* view, std::string_view name, std::string_view payload_json);

}  // namespace zarvo::platform
