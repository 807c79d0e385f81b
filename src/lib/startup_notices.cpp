/*
 * Delivers start-up errors to a page that may not be listening yet. StartupNotices holds them
 * until page_called sees the main page's first settings request, then emits the backlog; later
 * errors go straight out. The free functions only word the error and pass it to tell, which can
 * run on another thread than page_called, so a mutex guards the flag and the list.
 */
#include "lib/startup_notices.hpp"

#include <fmt/format.h>

#include "base/log.hpp"

namespace zarvo::lib {

std::string damaged_file_text(const DamagedFile& damaged) {
  std::string text = "Die Datei " + damaged.file.filename().string() +
                     " war beschädigt und wurde nicht geladen; es gelten Standardwerte. ";
  // An empty copy path means the backup failed, so the text gives the reason instead of a
  // location.
  if (damaged.copy.empty()) return text + "Sie liess sich nicht sichern: " + damaged.copy_error;
  return text + "Eine Kopie liegt unter " + damaged.copy.string();
}

void StartupNotices::tell(platform::Notifier* notifications, std::string_view title, IpcError error) {
  if (notifications != nullptr) {
    if (auto shown = notifications->notify(title, error.message); !shown) {
      log::warn(kLibLogTarget, "Benachrichtigung nicht möglich", {{"error", shown.error()}});
    }
  }
  {
    // The check and the push share one lock. Otherwise page_called could empty the list between
    // them, and the error would stay held for good.
    std::lock_guard lock(mutex_);
    if (!page_asked_) {
      held_.push_back(std::move(error));
      return;
    }
  }
  (void)emit_error_event(*events_, error);
}

void StartupNotices::page_called(std::string_view window, std::string_view command) {
  if (window != "main" || command != "get_settings") return;
  std::vector<IpcError> held;
  {
    std::lock_guard lock(mutex_);
    if (page_asked_) return;
    page_asked_ = true;
    // Taken out under the lock but sent after it is released, so emitting does not block tell.
    held.swap(held_);
  }
  for (const auto& error : held) (void)emit_error_event(*events_, error);
}

void tell_damaged_files(StartupNotices& notices, const std::vector<DamagedFile>& files,
                        platform::Notifier* notifications) {
  for (const auto& damaged : files) {
    notices.tell(notifications, "Datei beschädigt",
                 IpcError{.kind = std::string(kDamagedFileKind),
                          .message = damaged_file_text(damaged),
                          .hint = std::nullopt,
                          .recoverable = false});
  }
}

void tell_addon_not_started(StartupNotices& notices, std::string_view id, const AppError& error,
                            platform::Notifier* notifications) {
  notices.tell(
      notifications, "Add-on nicht gestartet",
      IpcError{.kind = std::string(kAddonNotStartedKind),
               .message = fmt::format("Das Add-on „{}“ liess sich beim Start nicht starten: {}", id, error.message()),
               .hint = std::nullopt,
               .recoverable = false});
}

}  // namespace zarvo::lib
