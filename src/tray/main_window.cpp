/*
 * Checks for the window by its label first, so when it is missing none of the three steps below is
 * tried.
 */
#include "tray/main_window.hpp"

#include "base/log.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::tray {

void show_main_window(platform::Desktop& desktop) {
  if (!desktop.has_window(kMainWindowLabel)) {
    log::warn(kTrayLogTarget, "Hauptfenster nicht gefunden");
    return;
  }
  (void)desktop.unminimize(kMainWindowLabel);
  (void)desktop.show(kMainWindowLabel);
  (void)desktop.focus(kMainWindowLabel);
}

}  // namespace zarvo::tray
