/*
 * Holds two contents: the published one, which reads see, and a staged one, which writes fill. A
 * writing session runs open, empty, the puts and then close, which moves the staged content over
 * the published one and counts one change. Until then readers still get the old content.
 */
#include "platform/fake/fake_clipboard.hpp"

#include <algorithm>
#include <utility>

namespace zarvo::platform::fake {

bool FakeClipboard::open() {
  std::lock_guard lock(mutex_);
  ++opens_;
  // A refused open still counts in opens(): after hold_for(2) the third attempt succeeds and
  // opens() is 3.
  if (busy_opens_ > 0) {
    --busy_opens_;
    return false;
  }
  open_ = true;
  return true;
}

void FakeClipboard::close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  // A session that never called empty() has nothing staged, so closing it changes neither the
  // content nor the change count.
  if (!staged_) return;
  published_ = std::move(*staged_);
  staged_.reset();
  out_of_history_ = std::exchange(staged_out_of_history_, false);
  ++changes_;
}

std::optional<std::string> FakeClipboard::text() {
  std::lock_guard lock(mutex_);
  return published_.text;
}

std::optional<std::vector<std::string>> FakeClipboard::formats() {
  std::lock_guard lock(mutex_);
  if (silent_) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [name, data] : published_.formats) names.push_back(name);
  return names;
}

std::optional<Bytes> FakeClipboard::read(const std::string& format, std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  if (unreadable_.contains(format)) return std::nullopt;
  const auto found = std::ranges::find(published_.formats, format, &std::pair<std::string, Bytes>::first);
  if (found == published_.formats.end()) return std::nullopt;
  const auto claimed = claimed_sizes_.find(format);
  // The claimed size stands in for the real one in the limit check only: 3 stored bytes claimed as
  // 500 are refused at a limit of 100 but returned as 3 bytes at 500.
  const std::size_t size = claimed != claimed_sizes_.end() ? claimed->second : found->second.size();
  if (size > max_bytes) return std::nullopt;
  return found->second;
}

bool FakeClipboard::empty() {
  std::lock_guard lock(mutex_);
  // Starts the staged content afresh, dropping earlier puts of the session; the puts fail without
  // it.
  staged_ = ClipboardContent{};
  return true;
}

bool FakeClipboard::put_text(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!staged_) return false;
  if (failing_text_puts_ > 0) {
    --failing_text_puts_;
    return false;
  }
  staged_->text = text;
  return true;
}

bool FakeClipboard::put(const std::string& format, const Bytes& data) {
  std::lock_guard lock(mutex_);
  if (failing_puts_.contains(format) || !staged_) return false;
  staged_->formats.emplace_back(format, data);
  return true;
}

void FakeClipboard::keep_out_of_history() {
  std::lock_guard lock(mutex_);
  staged_out_of_history_ = true;
}

SystemClipboard::Requests FakeClipboard::requests() {
  std::lock_guard lock(mutex_);
  // Looking is what advances the counters, so two looks in a row differ by one in each kind.
  if (fetching_) {
    ++requests_.any;
    ++requests_.text;
  }
  return requests_;
}

std::uint64_t FakeClipboard::change_count() {
  std::lock_guard lock(mutex_);
  return changes_;
}

void FakeClipboard::set_content(ClipboardContent content) {
  std::lock_guard lock(mutex_);
  published_ = std::move(content);
  // New content comes from a new owner, so the silence and the history mark of the former one no
  // longer apply.
  silent_ = false;
  out_of_history_ = false;
  ++changes_;
}

ClipboardContent FakeClipboard::content() const {
  std::lock_guard lock(mutex_);
  return published_;
}

}  // namespace zarvo::platform::fake
