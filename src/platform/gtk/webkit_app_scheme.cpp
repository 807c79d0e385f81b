/*
 * Answers the web view's requests for the program's own pages from the asset server.
 * register_app_scheme ties the scheme to serve_request, which WebKit then calls for each request.
 * That call checks the address, fetches the asset and finishes the request with either a response
 * or an error. app_url builds addresses that is_app_url accepts.
 */
#include "platform/gtk/webkit_app_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& text) {
  const GlibPtr<GError> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

struct SchemeData {
  // Borrowed, so the server must outlive the registration; the policy text is a copy of its own.
  const AssetServer* server;
  std::string csp;
};

void serve_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* data = static_cast<const SchemeData*>(user_data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_url(uri)) {
    finish_with_error(request, "Unbekannte Adresse " + uri);
    return;
  }
  auto asset = data->server->serve(webkit_uri_scheme_request_get_path(request));
  if (!asset) {
    log::error(kDesktopLogTarget, "Seite konnte nicht geliefert werden", {{"adresse", uri}, {"error", asset.error()}});
    finish_with_error(request, asset.error().message());
    return;
  }
  // WebKit may read the stream after this function has returned, so the body moves to the heap.
  // The bytes point into that string without copying it, and the string is deleted with their last
  // reference.
  auto* body = new std::string(std::move(asset->body));
  const GlibPtr<GBytes> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  const std::string content_type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The policy governs a document, so only HTML carries it.
  if (asset->is_html()) soup_message_headers_append(headers, "Content-Security-Policy", data->csp.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::string app_url(std::string_view page) {
  std::string url(kAppOrigin);
  // "index.html" and "/index.html" give the same address.
  if (!page.starts_with('/')) url += '/';
  return url + std::string(page);
}

// The slash belongs to the test: without it, an address whose host merely begins like the origin
// would match too.
bool is_app_url(std::string_view url) { return url.starts_with(std::string(kAppOrigin) + "/"); }

void register_app_scheme(WebKitWebContext* context, const AssetServer& server, std::string csp) {
  auto* data = new SchemeData{&server, std::move(csp)};
  // The context owns `data` from here on and deletes it through the callback.
  webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(), serve_request, data,
                                         [](gpointer p) { delete static_cast<SchemeData*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
}

}  // namespace zarvo::platform
