#pragma once
// Global key events from XInput2 raw events, which every client may watch and
// which arrive during grabs too. X11 cannot stop an event after the fact, so
// the combination to swallow is grabbed with XGrabKey beforehand. Events of
// the XTEST device are this program's own synthetic input.

#include <atomic>

#include "base/wake_pipe.hpp"
#include "platform/keyboard_hook.hpp"

namespace zarvo::platform {

class X11KeyboardHook final : public KeyboardHook {
 public:
  X11KeyboardHook();
  ~X11KeyboardHook() override;
  X11KeyboardHook(const X11KeyboardHook&) = delete;
  X11KeyboardHook& operator=(const X11KeyboardHook&) = delete;

  Result<void> run(const Handler& on_key, const SwallowQuery& swallow,
                   const std::function<void()>& on_installed) override;
  void stop() override;

 private:
  // Without it the loop still sees a stop within one poll interval.
  const Result<WakePipe> wake_ = WakePipe::open();
  std::atomic<bool> stop_requested_{false};
};

}  // namespace zarvo::platform
