/*
 * Passes new bindings and the stop request from other threads to the looping thread: both are
 * stored under one mutex before the wake function, set only during a run, is called.
 */
#include "platform/shortcut_loop.hpp"

#include <utility>

namespace zarvo::platform {

void ShortcutLoop::rebind(std::vector<ShortcutBinding> bindings) {
  std::lock_guard lock(mutex_);
  pending_ = std::move(bindings);
  // Runs with the mutex held, so a wake function calling back into this class would deadlock.
  if (wake_) wake_();
}

void ShortcutLoop::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  if (wake_) wake_();
}

bool ShortcutLoop::begin_run(std::function<void()> wake, std::vector<ShortcutBinding>& bindings) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  wake_ = std::move(wake);
  if (pending_) bindings = *std::exchange(pending_, std::nullopt);
  return true;
}

void ShortcutLoop::end_run() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
}

bool ShortcutLoop::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

std::optional<std::vector<ShortcutBinding>> ShortcutLoop::take_pending() {
  std::lock_guard lock(mutex_);
  return std::exchange(pending_, std::nullopt);
}

}  // namespace zarvo::platform
