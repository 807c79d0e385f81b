#pragma once
// What the tray's menu entries and icon clicks do. The handlers run on the
// main thread and never wait: each action is a request to the framework or
// a non-blocking send to the session.

#include <string_view>

#include "platform/tray.hpp"

namespace zarvo::tray {

class TrayControls {
 public:
  virtual ~TrayControls() = default;
  virtual void show_main_window() = 0;
  // Sends Cancel to the session, whatever its state: the session decides.
  virtual void cancel_session() = 0;
  // Stops the keyboard hook's thread when it runs, then asks the framework
  // to end the program with exit code 0.
  virtual void quit() = 0;
};

void on_tray_menu_event(TrayControls& controls, std::string_view entry_id);
// Only the release of the left button shows the main window.
void on_tray_icon_click(TrayControls& controls, const platform::TrayClick& click);

}  // namespace zarvo::tray
