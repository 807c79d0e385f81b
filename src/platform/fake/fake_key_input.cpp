#include "platform/fake/fake_key_input.hpp"

#include <algorithm>

namespace zarvo::platform {

std::size_t FakeKeyInputSender::send(std::span<const KeyInput> inputs) {
  std::lock_guard lock(mutex_);
  batches_.emplace_back(inputs.begin(), inputs.end());
  return limit_ ? std::min(*limit_, inputs.size()) : inputs.size();
}

void FakeKeyInputSender::accept_at_most(std::optional<std::size_t> count) {
  std::lock_guard lock(mutex_);
  limit_ = count;
}

std::vector<std::vector<KeyInput>> FakeKeyInputSender::batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

}  // namespace zarvo::platform
