/*
 * Starts the shortcuts in the constructor and ends them in the destructor, with run() occupying
 * the thread in between. Its callbacks feed the list of presses and the installed flag, which the
 * test polls from its own thread.
 */
#pragma once
// A desktop's global shortcuts run on a thread of their own, as the hotkey
// thread runs them, with every press and release they delivered.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/global_shortcuts.hpp"

namespace zarvo::testing {

using SeenShortcuts = std::vector<std::pair<std::string, bool>>;

template <class Shortcuts>
class RunningShortcuts {
 public:
  explicit RunningShortcuts(std::vector<platform::ShortcutBinding> bindings)
      : thread_([this, bindings] {
          result_ = shortcuts_.run(
              bindings,
              [this](std::string_view id, bool active) {
                std::lock_guard lock(mutex_);
                seen_.emplace_back(std::string(id), active);
              },
              [this] { installed_ = true; });
          // Set after the result is stored: once ended() is true, result() can be read without a
          // lock.
          ended_ = true;
        }) {}
  ~RunningShortcuts() {
    // Stop comes first, since join waits for run() to return.
    shortcuts_.stop();
    thread_.join();
  }

  Shortcuts& shortcuts() { return shortcuts_; }
  bool installed() const { return installed_; }
  bool ended() const { return ended_; }
  const std::optional<Result<void>>& result() const { return result_; }
  SeenShortcuts seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  Shortcuts shortcuts_;
  mutable std::mutex mutex_;
  SeenShortcuts seen_;
  std::atomic<bool> installed_{false};
  std::atomic<bool> ended_{false};
  std::optional<Result<void>> result_;
  // Last, so the members its lambda uses exist before the thread starts.
  std::thread thread_;
};

}  // namespace zarvo::testing
