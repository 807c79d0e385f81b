#include "lib/window_events.hpp"

#include "base/log.hpp"
#include "lib/logging_setup.hpp"

namespace zarvo::lib {
namespace {

void hide_to_tray(const WindowEventRules& rules, platform::WindowEvent& event) {
  event.prevent_close();
  (void)rules.desktop.hide(event.label());
  log::debug(kLibLogTarget, "Fenster in den Infobereich verborgen");
}

}  // namespace

void on_window_event(const WindowEventRules& rules, platform::WindowEvent& event) {
  if (event.kind() != platform::WindowEventKind::close_requested) return;
  if (event.label() != kMainWindow) {
    hide_to_tray(rules, event);
    return;
  }
  if (rules.state->settings.copy().general.minimize_to_tray) {
    if (rules.tray->ready()) {
      hide_to_tray(rules, event);
      return;
    }
    // Hidden without a tray icon that the desktop draws, the program would
    // run on out of reach.
    log::info(kLibLogTarget, "Kein Tray-Symbol, das Schließen des Hauptfensters beendet das Programm");
  }
  // The window stays until the loop ends, as it does for "Beenden".
  event.prevent_close();
  rules.quit();
}

}  // namespace zarvo::lib
