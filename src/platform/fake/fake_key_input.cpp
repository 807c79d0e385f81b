/*
 * Records the batches it is given and reports as accepted the smaller of the set limit and what
 * the layout can type.
 */
#include "platform/fake/fake_key_input.hpp"

#include <algorithm>

namespace zarvo::platform {

std::size_t FakeKeyInputSender::send(std::span<const KeyInput> inputs) {
  // Done before locking, since `typable` takes the same mutex.
  const std::size_t carried = typable(inputs);
  std::lock_guard lock(mutex_);
  batches_.emplace_back(inputs.begin(), inputs.end());
  // With 5 inputs, a limit of 3 and the lacking unit at index 4, this is min(3, 4) = 3.
  return std::min(limit_.value_or(inputs.size()), carried);
}

void FakeKeyInputSender::lack_in_layout(char16_t unit) {
  std::lock_guard lock(mutex_);
  lacking_ = unit;
}

std::size_t FakeKeyInputSender::typable(std::span<const KeyInput> inputs) {
  std::lock_guard lock(mutex_);
  const auto refused = std::ranges::find_if(
      inputs, [&](const KeyInput& input) { return lacking_ && input.unicode && input.virtual_key == *lacking_; });
  // Without a match `refused` is the end, which gives the full count.
  return static_cast<std::size_t>(refused - inputs.begin());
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
