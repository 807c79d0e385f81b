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
  if (event.label() != kMainWindow || rules.state->settings.copy().general.minimize_to_tray) {
    hide_to_tray(rules, event);
    return;
  }
  // The window stays until the loop ends, as it does for "Beenden".
  event.prevent_close();
  rules.quit();
}

}  // namespace zarvo::lib
