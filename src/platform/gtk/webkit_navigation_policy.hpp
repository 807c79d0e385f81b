#pragma once
// Only our own pages stay in a view: every frame's navigation away from the
// app scheme is refused, and an address the user followed (a link, a click)
// opens in the desktop's default program instead.

#include <webkit2/webkit2.h>

#include <string>

#include "platform/opener.hpp"

namespace zarvo::platform {

// `opener` may be null (nothing opens outside) and must outlive the view.
void keep_navigation_on_app_pages(WebKitWebView* view, const std::string& label, Opener* opener);

}  // namespace zarvo::platform
