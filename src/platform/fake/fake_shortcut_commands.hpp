/*
 * Holds one list of command shortcuts, which `enter` replaces as a whole and `remove` empties;
 * `entered` returns a copy. Whether the feature is available is fixed at construction and does not
 * affect the other calls.
 */
#pragma once
// The desktop's command shortcuts for unit tests, kept in memory.

#include <mutex>

#include "platform/shortcut_commands.hpp"

namespace zarvo::platform::fake {

class FakeShortcutCommands final : public ShortcutCommands {
 public:
  explicit FakeShortcutCommands(bool available = true) : available_(available) {}
  bool available() const override { return available_; }
  std::vector<ShortcutCommand> entered() const override {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  Result<void> enter(const std::vector<ShortcutCommand>& commands) override {
    std::lock_guard lock(mutex_);
    // Assigns rather than appends, so entering an empty list has the effect of `remove`.
    entered_ = commands;
    return {};
  }
  Result<void> remove() override {
    std::lock_guard lock(mutex_);
    entered_.clear();
    return {};
  }

 private:
  bool available_;
  mutable std::mutex mutex_;
  std::vector<ShortcutCommand> entered_;
};

}  // namespace zarvo::platform::fake
