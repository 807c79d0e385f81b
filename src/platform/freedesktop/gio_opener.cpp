/*
 * Hands an address to the desktop's default handler and turns a failed launch into an error with
 * GLib's message.
 */
#include "platform/freedesktop/gio_opener.hpp"

#include <gio/gio.h>

#include <string>

#include "base/own_switches.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {

Result<void> GioOpener::open_url(std::string_view url) {
  const GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  // Removes these variables from the launched program's environment only; this process keeps them.
  for (const auto& name : own_switch_names()) g_app_launch_context_unsetenv(context.get(), name.c_str());
  GlibError error;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), context.get(), error.out())) return {};
  return fail(AppError::internal("Adresse nicht geöffnet: " + (error ? error.message() : "unbekannt")));
}

}  // namespace zarvo::platform
