#include "platform/pending_key_input.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace zarvo::platform {

// Shared with the opening thread, which may outlive the sender: the
// desktop's dialog waits for the user, whoever quits meanwhile.
struct PendingKeyInput::Opening {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::unique_ptr<KeyInputSender> keys;
};

PendingKeyInput::PendingKeyInput(Opener open) : opening_(std::make_shared<Opening>()) {
  std::thread([opening = opening_, open = std::move(open)] {
    auto opened = open();
    std::lock_guard lock(opening->mutex);
    if (opened) opening->keys = std::move(*opened);
    opening->done = true;
    opening->ended.notify_all();
  }).detach();
}

std::size_t PendingKeyInput::send(std::span<const KeyInput> inputs) {
  KeyInputSender* keys = nullptr;
  {
    std::unique_lock lock(opening_->mutex);
    opening_->ended.wait(lock, [&] { return opening_->done; });
    keys = opening_->keys.get();
  }
  return keys != nullptr ? keys->send(inputs) : 0;
}

}  // namespace zarvo::platform
