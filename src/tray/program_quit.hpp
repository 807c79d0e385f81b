#pragma once
// "Beenden": the keyboard hook's thread is stopped when it runs, then the
// framework ends the program with exit code 0. Nothing is saved here: every
// record was written when it changed.

#include <memory>

#include "hotkey/hook_status.hpp"
#include "platform/desktop.hpp"
#include "platform/keyboard_hook.hpp"

namespace zarvo::tray {

class ProgramQuit {
 public:
  // `hook` is the one the hook thread runs; none when there is no hook.
  ProgramQuit(std::shared_ptr<platform::Desktop> desktop, std::shared_ptr<platform::KeyboardHook> hook,
              const hotkey::HookStatus& status = hotkey::hook_status())
      : desktop_(std::move(desktop)), hook_(std::move(hook)), status_(&status) {}

  // From the main thread; returns at once, the main loop ends afterwards.
  void operator()() const;

 private:
  std::shared_ptr<platform::Desktop> desktop_;
  std::shared_ptr<platform::KeyboardHook> hook_;
  const hotkey::HookStatus* status_;
};

}  // namespace zarvo::tray
