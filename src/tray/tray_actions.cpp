/*
 * Translates menu ids and mouse events into calls on the controls; an event leads to one call at
 * most.
 */
#include "tray/tray_actions.hpp"

#include "base/log.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::tray {

void on_tray_menu_event(TrayControls& controls, std::string_view entry_id) {
  if (entry_id == kMenuShow) {
    controls.show_main_window();
  } else if (entry_id == kMenuCancel) {
    controls.cancel_session();
  } else if (entry_id == kMenuQuit) {
    log::info(kTrayLogTarget, "Beenden über das Tray-Menü");
    controls.quit();
  } else {
    // The separator's empty id would end here too, as would an entry added to the menu table
    // without a branch above.
    log::warn(kTrayLogTarget, "Unbekannter Menüeintrag", {{"id", entry_id}});
  }
}

void on_tray_icon_click(TrayControls& controls, const platform::TrayClick& click) {
  if (click.button == platform::MouseButton::left && click.state == platform::ButtonState::up) {
    controls.show_main_window();
  }
}

}  // namespace zarvo::tray
