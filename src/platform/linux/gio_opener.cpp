/*
 * Opens an address with the desktop's default program for it, through GIO, and turns a refusal
 * into an error carrying GIO's reason.
 */
#include "platform/linux/gio_opener.hpp"

#include <gio/gio.h>

#include <string>

namespace zarvo::platform {

Result<void> GioOpener::open_url(std::string_view url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return {};
  std::string reason = error != nullptr ? error->message : "unbekannt";
  if (error != nullptr) g_error_free(error);
  return fail(AppError::internal("Adresse nicht geöffnet: " + reason));
}

}  // namespace zarvo::platform
