#pragma once
// A keyboard hook for unit tests: the test feeds key events, the hook thread
// under test receives them in order.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/keyboard_hook.hpp"

namespace zarvo::platform::fake {

class FakeKeyboardHook final : public KeyboardHook {
 public:
  Result<void> run(const Handler& on_key, const SwallowQuery& swallow,
                   const std::function<void()>& on_installed) override;
  void stop() override;

  // The next run fails as when the hook cannot be set.
  void fail_install() { fail_install_ = true; }
  void feed(KeyEvent event);
  // Waits until every fed event was handled.
  void drain();
  std::optional<SwallowedCombo> last_swallowed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<KeyEvent> queue_;
  std::optional<SwallowedCombo> swallowed_;
  bool busy_ = false;
  bool stopped_ = false;
  bool fail_install_ = false;
};

}  // namespace zarvo::platform::fake
