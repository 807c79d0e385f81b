#pragma once
// What went wrong at start that the user must hear of, although the pages
// are not loaded yet: a desktop notification at once, and the main window's
// error display once the main page asks for the settings (its first
// question, asked after it listens for "error").

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/damaged_file.hpp"
#include "base/error.hpp"
#include "base/event_sink.hpp"
#include "platform/notifier.hpp"

namespace zarvo::lib {

inline constexpr std::string_view kDamagedFileKind = "datei_beschaedigt";
inline constexpr std::string_view kAddonNotStartedKind = "addon_nicht_gestartet";

// The user's words for a kept file: which it was and where its copy lies.
std::string damaged_file_text(const DamagedFile& damaged);

class StartupNotices {
 public:
  explicit StartupNotices(std::shared_ptr<EventSink> events) : events_(std::move(events)) {}

  // Notifies (when `notifications` is given) and holds the error for the
  // main page, or sends it at once when the page has already asked.
  void tell(platform::Notifier* notifications, std::string_view title, IpcError error);
  // From the command channel: the first "get_settings" of the main page
  // receives the held errors, once.
  void page_called(std::string_view window, std::string_view command);

 private:
  std::shared_ptr<EventSink> events_;
  std::mutex mutex_;
  std::vector<IpcError> held_;
  bool page_asked_ = false;
};

// Each kept file: its notification (unless the user switched them off)
// and its error on the main window.
void tell_damaged_files(StartupNotices& notices, const std::vector<DamagedFile>& files,
                        platform::Notifier* notifications);
// An enabled add-on that would not start at start-up.
void tell_addon_not_started(StartupNotices& notices, std::string_view id, const AppError& error,
                            platform::Notifier* notifications);

}  // namespace zarvo::lib
