/*
 * Carries JSON text between a page and the back end: messages from the page become handler calls,
 * and answers and events become scripts run in the page. A call passes from the page's own script
 * world as a DOM event into the bridge world, which posts it to WebKit; it is then checked against
 * the view's address, parsed and given to `on_call` with a `Reply` bound to that view and call id.
 * Answers return through the main loop and find the view by a weak reference. The state shared by
 * the signal handlers is one record per view, freed with the view.
 */
#include "platform/gtk/webkit_bridge.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/glib_owner.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/webkit_app_scheme.hpp"
#include "platform/gtk/webkit_navigation_policy.hpp"

namespace zarvo::platform {
namespace {

// These names also stand literally in the bridge world script and in the signal details built in
// `create_bridged_view`; all three places must agree, or messages go nowhere.
constexpr const char* kCommandHandler = "zarvo";
constexpr const char* kPageLogHandler = "zarvo_log";
constexpr const char* kListeningHandler = "zarvo_listening";

// The command channel lives in a script world of its own, in the top frame
// of our pages only: WebKit does not say which frame a message came from, so
// no other frame may hold a handler at all. The page's side is a small
// object in its own world that hands the text over as a DOM event.
constexpr const char* kBridgeWorld = "zarvo-bridge";

std::string page_start_script(const std::string& label) {
  return "if (" + std::string(kPageCheck) +
         ") {\n"
         "  window.__zarvo_window = " +
         json::quoted(label) +
         ";\n"
         R"((() => {
    const send = (type, text) => document.dispatchEvent(new CustomEvent(type, { detail: String(text) }));
    const zarvo = Object.freeze({ postMessage: (text) => send('zarvo-bridge-call', text) });
    const zarvo_listening = Object.freeze({ postMessage: () => send('zarvo-bridge-listening', '') });
    Object.defineProperty(window, 'webkit',
      { value: Object.freeze({ messageHandlers: Object.freeze({ zarvo, zarvo_listening }) }) });
    const post = (text) => send('zarvo-bridge-log', text);
    const original = console.error.bind(console);
    console.error = (...parts) => { post(parts.map(String).join(' ')); original(...parts); };
    window.addEventListener('error', (e) => {
      if (e.target && e.target !== window) {
        post('Laden fehlgeschlagen: ' + (e.target.src || e.target.href || e.target.tagName));
      } else {
        post(e.message + ' (' + e.filename + ':' + e.lineno + ')');
      }
    }, true);
    window.addEventListener('unhandledrejection', (e) => post('Unbehandelte Ablehnung: ' + String(e.reason)));
    document.addEventListener('securitypolicyviolation',
      (e) => post('Sicherheitsrichtlinie verletzt: ' + e.violatedDirective + ' ' + e.blockedURI));
  })();
}
)";
}

std::string bridge_world_script() {
  return "if (" + std::string(kPageCheck) + R"() {
  const handlers = window.webkit.messageHandlers;
  document.addEventListener('zarvo-bridge-call', (e) => handlers.zarvo.postMessage(String(e.detail)));
  document.addEventListener('zarvo-bridge-log', (e) => handlers.zarvo_log.postMessage(String(e.detail)));
  document.addEventListener('zarvo-bridge-listening', () => handlers.zarvo_listening.postMessage(''));
}
)";
}
void add_top_frame_script(WebKitUserContentManager* content, const char* source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager keeps its own reference, so the one from creation is given back here.
  webkit_user_script_unref(script);
}

// What the signal handlers get as user data. The view owns this record, so `view` is a plain
// pointer; a counted reference would keep the view alive for good. `handlers` is borrowed from the
// caller.
struct ViewData {
  std::string label;
  const BridgeHandlers* handlers;
  WebKitWebView* view;
};

// A value that is not a string gives an empty text, which `parse_call` then turns down because it
// is no JSON.
std::string message_text(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return {};
  const GlibPtr<char> text(jsc_value_to_string(value));
  return text ? std::string(text.get()) : std::string();
}

// The view's own address decides: WebKit does not name the sending frame, and
// no frame can hold foreign content because navigation is refused for every
// frame and the policy allows no foreign frames.
bool from_our_page(WebKitWebView* view, const std::string& label) {
  // A view without an address counts as foreign and is logged with an empty one.
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && is_app_url(uri)) return true;
  log::warn(kDesktopLogTarget, "Nachricht einer fremden Seite verworfen",
            {{"fenster", label}, {"adresse", uri == nullptr ? "" : uri}});
  return false;
}

// Runs in the page's own world (the null world name), where `window.__zarvo` lives. There is no
// callback, so a script that fails reports nothing here.
void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Answers may come from any thread; scripts run on the main thread only.
void evaluate_on_main(std::shared_ptr<const WeakObject<WebKitWebView>> view, std::string script) {
  // The weak reference is resolved inside the queued task, not when queueing: a view that goes
  // away in between makes the task do nothing.
  queue_on_main([view = std::move(view), script = std::move(script)] {
    if (const auto held = view->get()) evaluate(held.get(), script);
  });
}

// `id_json` must already be JSON, since it is pasted into the script as it stands; `parse_call`
// ensures that. With id 7 and an ok answer of `null` the page runs `window.__zarvo.reply(7, {ok:
// null})`. The `window.__zarvo &&` in front drops the answer quietly on a page that has not set up
// its receiver.
Reply reply_into(WebKitWebView* view, std::string id_json) {
  // The view may be gone by the time a late answer arrives.
  auto target = std::make_shared<const WeakObject<WebKitWebView>>(view);
  return Reply([target, id = std::move(id_json)](ReplyKind kind, std::string json) {
    // The answer becomes part of a script: anything but JSON stays out.
    if (!nlohmann::json::accept(json)) {
      kind = ReplyKind::err;
      json = ipc_error_json(to_ipc_error(AppError::internal("Antwort ist kein JSON")));
    }
    const char* key = kind == ReplyKind::ok ? "ok" : "err";
    evaluate_on_main(target, "window.__zarvo && window.__zarvo.reply(" + id + ", {" + key + ": " + json + "});");
  });
}

struct ParsedCall {
  std::string id_json;
  std::string command;
  std::string args_json;
};

// Accepts an object with a number or string `id` and a string `cmd`; `args` may be missing. For
// example, `{"id":7,"cmd":"x"}` gives the id text `7`, the command `x` and the arguments `null`.
// The id keeps its JSON form, so a string id keeps its quotes and returns to the page with the
// same type.
std::optional<ParsedCall> parse_call(const std::string& text) {
  const auto read = json::read_json_text(text);
  if (!read || !read->is_object()) return std::nullopt;
  const auto& message = *read;
  const auto id = message.find("id");
  const auto command = message.find("cmd");
  if (id == message.end() || !(id->is_number() || id->is_string())) return std::nullopt;
  if (command == message.end() || !command->is_string()) return std::nullopt;
  const auto args = message.find("args");
  return ParsedCall{json::compact_text(*id), command->get<std::string>(),
                    args == message.end() ? "null" : json::compact_text(*args)};
}

void on_command_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer user_data) {
  auto* data = static_cast<ViewData*>(user_data);
  if (!from_our_page(data->view, data->label)) return;
  auto call = parse_call(message_text(result));
  // Without a readable id there is nothing to address an answer to, so the message is only logged.
  if (!call) {
    log::warn(kDesktopLogTarget, "Unlesbare Nachricht der Seite verworfen", {{"fenster", data->label}});
    return;
  }
  data->handlers->on_call(
      {data->label, std::move(call->command), std::move(call->args_json), reply_into(data->view, call->id_json)});
}

void on_page_log(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer user_data) {
  auto* data = static_cast<ViewData*>(user_data);
  if (!from_our_page(data->view, data->label)) return;
  log::warn(kDesktopLogTarget, "Fehler in der Seite", {{"fenster", data->label}, {"text", message_text(result)}});
}

void on_page_listens(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer user_data) {
  auto* data = static_cast<ViewData*>(user_data);
  if (from_our_page(data->view, data->label)) data->handlers->on_page_listens(data->label);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer p) {
  const auto* data = static_cast<const ViewData*>(p);
  // Reported at the start of the load, so that the listeners of the old document are written off
  // before the new one announces its own through `on_page_listens`.
  if (event == WEBKIT_LOAD_STARTED) data->handlers->on_document_started(data->label);
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Where a page stands is otherwise invisible from outside the program.
  const char* uri = webkit_web_view_get_uri(view);
  log::debug(kDesktopLogTarget, "Seite geladen", {{"fenster", data->label}, {"adresse", uri == nullptr ? "" : uri}});
}

const char* ending_cause(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "abgestürzt";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "Speichergrenze überschritten";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "vom Programm beendet";
  }
  // Reached for a reason the cases above do not list.
  return "unbekannt";
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer p) {
  const auto* data = static_cast<const ViewData*>(p);
  // This handler is optional: an empty function is skipped.
  if (data->handlers->on_web_process_ended) data->handlers->on_web_process_ended(data->label, ending_cause(reason));
}

}  // namespace

// `context` is used only without `related`; otherwise the new view takes over the context of the
// related one. Scripts and handlers are in place before the view is returned, so the caller's
// first load already finds the bridge.
WebKitWebView* create_bridged_view(WebKitWebContext* context, const std::string& label, const BridgeHandlers& handlers,
                                   WebKitWebView* related) {
  const GObjectPtr<WebKitUserContentManager> owned_content(webkit_user_content_manager_new());
  WebKitUserContentManager* content = owned_content.get();  // the view holds it too
  add_top_frame_script(content, page_start_script(label).c_str(), nullptr);
  add_top_frame_script(content, bridge_world_script().c_str(), kBridgeWorld);

  auto* view = WEBKIT_WEB_VIEW(
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content, nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  auto* data = new ViewData{label, &handlers, view};
  // Ties the record's life to the view: it is deleted when the view is finalized or when the same
  // key is set again.
  g_object_set_data_full(G_OBJECT(view), "zarvo-bridge", data, [](gpointer p) { delete static_cast<ViewData*>(p); });

  g_signal_connect(content, (std::string("script-message-received::") + kCommandHandler).c_str(),
                   G_CALLBACK(on_command_message), data);
  g_signal_connect(content, (std::string("script-message-received::") + kPageLogHandler).c_str(),
                   G_CALLBACK(on_page_log), data);
  g_signal_connect(content, (std::string("script-message-received::") + kListeningHandler).c_str(),
                   G_CALLBACK(on_page_listens), data);
  // Registered after the signals are connected, so that no message can arrive without a receiver.
  // Registering in the bridge world alone keeps the native handlers out of the page's own world.
  for (const char* handler : {kCommandHandler, kPageLogHandler, kListeningHandler})
    webkit_user_content_manager_register_script_message_handler_in_world(content, handler, kBridgeWorld);
  keep_navigation_on_app_pages(view, label, handlers.opener);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), data);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), data);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Scripts may not open windows without a user gesture; attempts made with one go through the
  // navigation policy.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // The pages copy results that arrive long after the click (a reworked
  // dictation); the copy command then no longer counts as the user's. Only
  // our own pages run here, so they may use the clipboard at any time.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  return view;
}

// Evaluates directly instead of queueing, so call it on the main thread. The name is quoted here,
// but the payload enters the script unchecked, unlike an answer. Name `x` with payload `{"a":1}`
// runs `window.__zarvo.event("x", {"a":1})`; a page without `window.__zarvo` misses the event.
void send_event(WebKitWebView* view, std::string_view name, std::string_view payload_json) {
  evaluate(view,
           "window.__zarvo && window.__zarvo.event(" + json::quoted(name) + ", " + std::string(payload_json) + ");");
}

}  // namespace zarvo::platform
