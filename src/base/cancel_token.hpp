#pragma once
// A cancel token shared between the one who may cancel and the work that
// checks it. Copies share one state; firing is permanent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo {

class CancelToken {
 public:
  CancelToken() : state_(std::make_shared<State>()) {}

  void cancel() const;
  bool is_cancelled() const { return state_->fired.load(std::memory_order_acquire); }

  // Runs `callback` once when the token fires (at once when it already has).
  // The returned id removes the callback again; callbacks run on the thread
  // that fires and must not block.
  std::uint64_t on_cancel(std::function<void()> callback) const;
  void remove_callback(std::uint64_t id) const;

  bool same_as(const CancelToken& other) const { return state_ == other.state_; }

 private:
  struct State {
    std::atomic<bool> fired{false};
    std::mutex mutex;
    std::uint64_t next_id = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  };
  std::shared_ptr<State> state_;
};

}  // namespace zarvo
