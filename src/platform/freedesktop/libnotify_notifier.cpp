#include "platform/freedesktop/libnotify_notifier.hpp"

#include <libnotify/notify.h>

#include "base/thread_role.hpp"

namespace zarvo::platform {

LibnotifyNotifier::LibnotifyNotifier(std::string app_name) : initialised_(notify_init(app_name.c_str())) {}

LibnotifyNotifier::~LibnotifyNotifier() {
  if (initialised_) notify_uninit();
}

Result<void> LibnotifyNotifier::notify(std::string_view title, std::string_view body) {
  // A D-Bus call that waits for the notification service's answer.
  check_blocking_allowed("Benachrichtigungsdienst");
  if (!initialised_) return fail(AppError::internal("Benachrichtigungen nicht verfügbar"));
  NotifyNotification* notification =
      notify_notification_new(std::string(title).c_str(), std::string(body).c_str(), nullptr);
  GError* error = nullptr;
  const bool shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (shown) return {};
  std::string reason = error != nullptr ? error->message : "kein Benachrichtigungsdienst";
  if (error != nullptr) g_error_free(error);
  return fail(AppError::internal("Benachrichtigung nicht zugestellt: " + reason));
}

}  // namespace zarvo::platform
