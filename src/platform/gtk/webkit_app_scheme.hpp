#pragma once
// The app scheme: pages are served from the scheme "zarvo", host "app"
// (zarvo://app/index.html), out of the embedded files.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/asset_server.hpp"

namespace zarvo::platform {

inline constexpr std::string_view kAppScheme = "zarvo";
// A development build made with ZARVO_DEV_SERVER loads the pages from Vite's
// development server instead, so that a changed page shows without building
// the program again; a release never does.
#ifdef ZARVO_DEV_SERVER
inline constexpr std::string_view kAppOrigin = "http://127.0.0.1:1420";
inline constexpr const char* kPageCheck = "location.origin === 'http://127.0.0.1:1420'";
#else
inline constexpr std::string_view kAppOrigin = "zarvo://app";
inline constexpr const char* kPageCheck = "location.protocol === 'zarvo:'";
#endif

std::string app_url(std::string_view page);
bool is_app_url(std::string_view url);

// Serves the embedded files on the app scheme; HTML carries `csp` as its
// Content-Security-Policy header. `server` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetServer& server, std::string csp);

}  // namespace zarvo::platform
