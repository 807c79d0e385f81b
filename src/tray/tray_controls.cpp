/*
 * Passes each tray action straight on to the member that carries it out.
 */
#include "tray/tray_controls.hpp"

#include "tray/main_window.hpp"

namespace zarvo::tray {

// Without the qualifier the name would find this member itself, which takes no argument.
void DesktopTrayControls::show_main_window() { tray::show_main_window(*desktop_); }

void DesktopTrayControls::cancel_session() { session_.send_session_event(session::SessionEvent::Cancel); }

void DesktopTrayControls::quit() { quit_(); }

}  // namespace zarvo::tray
