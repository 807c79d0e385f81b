#pragma once
// The part every desktop's global shortcuts share: run() loops on the
// calling thread, and rebind() and stop() come from other threads. A run
// opens its loop with `begin_run`, looks at `take_pending` and `stopped`
// after each wake-up and closes with `end_run`.

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/global_shortcuts.hpp"

namespace zarvo::platform {

class ShortcutLoop : public GlobalShortcuts {
 public:
  void rebind(std::vector<ShortcutBinding> bindings) final;
  void stop() final;

 protected:
  // `wake` interrupts the loop's wait; a rebind that came before the run
  // replaces `bindings`. False when the stop came first: nothing to run.
  bool begin_run(std::function<void()> wake, std::vector<ShortcutBinding>& bindings);
  void end_run();
  bool stopped() const;
  // The bindings of a rebind since the last look, if any.
  std::optional<std::vector<ShortcutBinding>> take_pending();

 private:
  mutable std::mutex mutex_;
  std::function<void()> wake_;  // while a run loops
  std::optional<std::vector<ShortcutBinding>> pending_;
  bool stopped_ = false;
};

}  // namespace zarvo::platform
