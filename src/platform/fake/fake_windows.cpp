/*
 * Answers questions about desktop windows from scripted queues and records what was asked.
 * Foreground and keyboard answers are used up one per look until a single one is left, which then
 * repeats; the queues therefore must never be empty. `activate` overwrites the foreground script
 * with a window registered through `add_window`, so later looks see it in front.
 */
#include "platform/fake/fake_windows.hpp"

#include <algorithm>

namespace zarvo::platform::fake {

std::optional<ForegroundFacts> FakeWindows::foreground() {
  std::lock_guard lock(mutex_);
  ++queries_;
  auto answer = answers_.front();
  // A script of A, B answers A, B, B and so on.
  if (answers_.size() > 1) answers_.pop_front();
  return answer;
}

bool FakeWindows::runs_terminal(std::uint32_t process_id) {
  std::lock_guard lock(mutex_);
  ++terminal_looks_;
  return terminal_processes_.contains(process_id);
}

void FakeWindows::set_terminal_process(std::uint32_t process_id) {
  std::lock_guard lock(mutex_);
  terminal_processes_.insert(process_id);
}

Result<void> FakeWindows::activate(WindowId window) {
  std::lock_guard lock(mutex_);
  // The first window added with this id wins.
  const auto found = std::ranges::find(windows_, window, &ForegroundFacts::window);
  if (found == windows_.end()) return fail(AppError::internal("Fenster unbekannt"));
  // Drops whatever was left of a scripted sequence.
  answers_ = {*found};
  return {};
}

bool FakeWindows::answers(WindowId window, std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  // Recorded before the outcome is decided, so failed round trips are listed too.
  round_trips_.emplace_back(window, limit);
  if (window == 0) return false;
  if (!hung_.contains(window)) return true;
  // Simulates the wait without sleeping: a hung window asked with a limit of 200 ms moves the test
  // clock on by 200 ms. Window 0 fails above without any time passing.
  if (clock_ != nullptr) clock_->advance(limit);
  return false;
}

// The window asked about plays no part; answers go strictly by the order of the asks.
std::optional<bool> FakeWindows::holds_keyboard(WindowId) {
  std::lock_guard lock(mutex_);
  auto answer = keyboard_answers_.front();
  if (keyboard_answers_.size() > 1) keyboard_answers_.pop_front();
  return answer;
}

void FakeWindows::set_keyboard_answers(std::deque<std::optional<bool>> answers) {
  std::lock_guard lock(mutex_);
  // Keeps `front()` valid: an empty script becomes one answer that says nothing is known.
  if (answers.empty()) answers.emplace_back(std::nullopt);
  keyboard_answers_ = std::move(answers);
}

void FakeWindows::set_foreground(std::optional<ForegroundFacts> facts) {
  std::lock_guard lock(mutex_);
  answers_ = {std::move(facts)};
}

void FakeWindows::set_foreground_sequence(std::deque<std::optional<ForegroundFacts>> answers) {
  std::lock_guard lock(mutex_);
  if (answers.empty()) answers.emplace_back(std::nullopt);
  answers_ = std::move(answers);
}

void FakeWindows::add_window(ForegroundFacts facts) {
  std::lock_guard lock(mutex_);
  windows_.push_back(std::move(facts));
}

}  // namespace zarvo::platform::fake
