#pragma once
// A key-input sender for tests: it records every batch and can be told to
// accept fewer inputs than it is given.

#include <mutex>
#include <optional>
#include <vector>

#include "platform/key_input.hpp"

namespace zarvo::platform {

class FakeKeyInputSender final : public KeyInputSender {
 public:
  std::size_t send(std::span<const KeyInput> inputs) override;

  // Every later batch is accepted only up to `count` inputs; none: all.
  void accept_at_most(std::optional<std::size_t> count);
  std::vector<std::vector<KeyInput>> batches() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::size_t> limit_;
  std::vector<std::vector<KeyInput>> batches_;
};

}  // namespace zarvo::platform
