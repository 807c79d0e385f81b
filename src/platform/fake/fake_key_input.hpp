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
  // As a desktop whose layout lacks `unit`: it is typable up to the first
  // input typing it, and a batch is accepted up to there.
  void lack_in_layout(char16_t unit);
  std::size_t typable(std::span<const KeyInput> inputs) override;
  std::vector<std::vector<KeyInput>> batches() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::size_t> limit_;
  std::optional<char16_t> lacking_;
  std::vector<std::vector<KeyInput>> batches_;
};

}  // namespace zarvo::platform
