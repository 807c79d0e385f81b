#pragma once
// The desktop's shortcuts for unit tests: the test presses and lets go of
// bound shortcuts by id; what was bound is kept in order.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/global_shortcuts.hpp"

namespace zarvo::platform::fake {

class FakeGlobalShortcuts final : public GlobalShortcuts {
 public:
  Result<void> run(std::vector<ShortcutBinding> bindings, const Handler& on_shortcut,
                   const std::function<void()>& on_installed) override;
  void rebind(std::vector<ShortcutBinding> bindings) override;
  void stop() override;

  // The next run fails as when the desktop refuses the shortcuts.
  void refuse() { refuse_ = true; }
  void feed(std::string id, bool active);
  // Waits until every fed shortcut was handled.
  void drain();
  // Every list bound so far, the first run's included.
  std::vector<std::vector<ShortcutBinding>> bound() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::string, bool>> queue_;
  std::vector<std::vector<ShortcutBinding>> bound_;
  bool busy_ = false;
  bool stopped_ = false;
  bool refuse_ = false;
};

}  // namespace zarvo::platform::fake
