/*
 * Shows desktop notifications through libnotify, which is set up in the constructor and shut down
 * in the destructor only if the setup succeeded; without it notify() fails at once.
 */
#include "platform/freedesktop/libnotify_notifier.hpp"

#include <libnotify/notify.h>

#include "base/thread_role.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {

LibnotifyNotifier::LibnotifyNotifier(std::string app_name) : initialised_(notify_init(app_name.c_str())) {}

LibnotifyNotifier::~LibnotifyNotifier() {
  if (initialised_) notify_uninit();
}

Result<void> LibnotifyNotifier::notify(std::string_view title, std::string_view body) {
  // A D-Bus call that waits for the notification service's answer.
  check_blocking_allowed("Benachrichtigungsdienst");
  if (!initialised_) return fail(AppError::internal("Benachrichtigungen nicht verfügbar"));
  // The views need not end in a null byte, so they are copied into strings that last until the
  // call is over.
  const GObjectPtr<NotifyNotification> notification(
      notify_notification_new(std::string(title).c_str(), std::string(body).c_str(), nullptr));
  GlibError error;
  if (notify_notification_show(notification.get(), error.out())) return {};
  return fail(AppError::internal("Benachrichtigung nicht zugestellt: " +
                                 (error ? error.message() : "kein Benachrichtigungsdienst")));
}

}  // namespace zarvo::platform
