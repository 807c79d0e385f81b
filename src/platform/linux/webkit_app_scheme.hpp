#pragma once
// The app scheme: pages are served from the scheme "zarvo", host "app"
// (zarvo://app/index.html), out of the embedded files.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/asset_server.hpp"

namespace zarvo::platform {

inline constexpr std::string_view kAppScheme = "zarvo";
inline constexpr std::string_view kAppOrigin = "zarvo://app";

std::string app_url(std::string_view page);
bool is_app_url(std::string_view url);

// Serves the embedded files on the app scheme; HTML carries `csp` as its
// Content-Security-Policy header. `server` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetServer& server, std::string csp);

}  // namespace zarvo::platform
