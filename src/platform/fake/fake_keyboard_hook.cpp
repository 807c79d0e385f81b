/*
 * Stands in for the system's key loop: `run` blocks, passes fed events to `on_key` in order and,
 * after each, asks `swallow` again and keeps the answer for `last_swallowed`. `stop` ends the
 * loop, and `drain` waits for it to catch up.
 */
#include "platform/fake/fake_keyboard_hook.hpp"

namespace zarvo::platform::fake {

Result<void> FakeKeyboardHook::run(const Handler& on_key, const SwallowQuery& swallow,
                                   const std::function<void()>& on_installed) {
  std::unique_lock lock(mutex_);
  if (fail_install_) return fail(AppError(ErrorKind::hotkey_hook_failed));
  on_installed();
  // The first answer is there before any key arrives; this call still holds `mutex_`.
  swallowed_ = swallow();
  while (true) {
    changed_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
    if (stopped_) return {};
    const KeyEvent event = queue_.front();
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    on_key(event);
    // Asked after `on_key`, since handling the key may change the answer.
    auto now_swallowed = swallow();
    lock.lock();
    swallowed_ = now_swallowed;
    busy_ = false;
    changed_.notify_all();
  }
}

void FakeKeyboardHook::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

void FakeKeyboardHook::feed(KeyEvent event) {
  std::lock_guard lock(mutex_);
  queue_.push_back(event);
  changed_.notify_all();
}

void FakeKeyboardHook::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || (queue_.empty() && !busy_); });
}

std::optional<SwallowedCombo> FakeKeyboardHook::last_swallowed() const {
  std::lock_guard lock(mutex_);
  return swallowed_;
}

}  // namespace zarvo::platform::fake
