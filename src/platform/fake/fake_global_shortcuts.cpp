/*
 * Plays the desktop's shortcut loop: `run` blocks its thread and hands fed presses to the handler
 * one by one until `stop`. One condition variable serves both directions, waking `run` for new
 * input and `drain` once the queue is empty and the handler is back.
 */
#include "platform/fake/fake_global_shortcuts.hpp"

namespace zarvo::platform::fake {

Result<void> FakeGlobalShortcuts::run(std::vector<ShortcutBinding> bindings, const Handler& on_shortcut,
                                      const std::function<void()>& on_installed) {
  std::unique_lock lock(mutex_);
  if (refuse_) return fail(AppError::internal("Der Desktop hat die Tastenkürzel abgelehnt"));
  bound_.push_back(std::move(bindings));
  // Called with `mutex_` held, so the callback must not call into this object.
  on_installed();
  while (true) {
    changed_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
    // Checked before the queue, so presses still waiting at a stop are dropped.
    if (stopped_) return {};
    const auto [id, active] = queue_.front();
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    on_shortcut(id, active);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void FakeGlobalShortcuts::rebind(std::vector<ShortcutBinding> bindings) {
  std::lock_guard lock(mutex_);
  bound_.push_back(std::move(bindings));
}

void FakeGlobalShortcuts::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

void FakeGlobalShortcuts::feed(std::string id, bool active) {
  std::lock_guard lock(mutex_);
  queue_.emplace_back(std::move(id), active);
  changed_.notify_all();
}

void FakeGlobalShortcuts::drain() {
  std::unique_lock lock(mutex_);
  // `busy_` covers the time when the queue is already empty but the handler still runs.
  changed_.wait(lock, [&] { return stopped_ || (queue_.empty() && !busy_); });
}

std::vector<std::vector<ShortcutBinding>> FakeGlobalShortcuts::bound() const {
  std::lock_guard lock(mutex_);
  return bound_;
}

}  // namespace zarvo::platform::fake
