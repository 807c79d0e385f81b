#include "tray/program_quit.hpp"

namespace zarvo::tray {

void ProgramQuit::operator()() const {
  // A hook that never got installed has no thread to stop.
  if (hook_ && status_->thread_id.load() != 0) hook_->stop();
  desktop_->quit(0);
}

}  // namespace zarvo::tray
