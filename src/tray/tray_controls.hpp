#pragma once
// The tray's actions on the real program: the desktop's main window, the
// session's channel and the program's quit.

#include <memory>

#include "platform/desktop.hpp"
#include "session/session_loop.hpp"
#include "tray/program_quit.hpp"
#include "tray/tray_actions.hpp"

namespace zarvo::tray {

class DesktopTrayControls final : public TrayControls {
 public:
  DesktopTrayControls(std::shared_ptr<platform::Desktop> desktop, session::SessionHandle session, ProgramQuit quit)
      : desktop_(std::move(desktop)), session_(std::move(session)), quit_(std::move(quit)) {}

  void show_main_window() override;
  void cancel_session() override;
  void quit() override;

 private:
  std::shared_ptr<platform::Desktop> desktop_;
  session::SessionHandle session_;
  ProgramQuit quit_;
};

}  // namespace zarvo::tray
