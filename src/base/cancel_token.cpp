/*
 * Runs registered callbacks when a token fires. Under the shared mutex a registration either
 * enters the list before cancel takes it or sees the flag and runs at once, so none is lost.
 */
#include "base/cancel_token.hpp"

#include <algorithm>

namespace zarvo {

void CancelToken::cancel() const {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->fired.exchange(true, std::memory_order_acq_rel)) return;
    callbacks.swap(state_->callbacks);
  }
  // Run without the mutex, so a callback may use the same token without a deadlock.
  for (auto& [id, callback] : callbacks) callback();
}

std::uint64_t CancelToken::on_cancel(std::function<void()> callback) const {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->fired.load(std::memory_order_acquire)) {
      const auto id = state_->next_id++;
      state_->callbacks.emplace_back(id, std::move(callback));
      return id;
    }
  }
  callback();
  // Real ids start at 1, so removing 0 matches nothing.
  return 0;
}

void CancelToken::remove_callback(std::uint64_t id) const {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->callbacks, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace zarvo
