#include "platform/freedesktop/gio_opener.hpp"

#include <gio/gio.h>

#include <string>

#include "base/own_switches.hpp"

namespace zarvo::platform {

Result<void> GioOpener::open_url(std::string_view url) {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& name : own_switch_names()) g_app_launch_context_unsetenv(context, name.c_str());
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(std::string(url).c_str(), context, &error);
  g_object_unref(context);
  if (opened) return {};
  std::string reason = error != nullptr ? error->message : "unbekannt";
  if (error != nullptr) g_error_free(error);
  return fail(AppError::internal("Adresse nicht geöffnet: " + reason));
}

}  // namespace zarvo::platform
