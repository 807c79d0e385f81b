#pragma once
// An in-memory clipboard for unit tests. Writes made in a session are
// published when it closes, as on the real desktop.

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/system_clipboard.hpp"

namespace zarvo::platform::fake {

struct ClipboardContent {
  std::optional<std::string> text;
  std::vector<std::pair<std::string, Bytes>> formats;
  bool operator==(const ClipboardContent&) const = default;
};

class FakeClipboard final : public SystemClipboard {
 public:
  bool open() override;
  void close() override;
  std::optional<std::string> text() override;
  std::optional<std::vector<std::string>> formats() override;
  std::optional<Bytes> read(const std::string& format, std::size_t max_bytes) override;
  bool empty() override;
  bool put_text(const std::string& text) override;
  bool put(const std::string& format, const Bytes& data) override;
  std::uint64_t change_count() override;
  void keep_out_of_history() override;
  // A target that fetches at once: every look sees one more request of each
  // kind, unless `fetching(false)` made the targets ignore the clipboard.
  Requests requests() override;
  void fetching(bool on) { fetching_ = on; }
  // The owner does not tell its formats.
  void silent_owner() { silent_ = true; }
  // Whether the last session's content was marked as kept out of history.
  bool out_of_history() const { return out_of_history_; }

  // What another program put there.
  void set_content(ClipboardContent content);
  ClipboardContent content() const;
  // The next `attempts` opens fail, as while another program holds it.
  void hold_for(int attempts) { busy_opens_ = attempts; }
  // A format that claims this size without storing it.
  void claim_size(const std::string& format, std::size_t bytes) { claimed_sizes_[format] = bytes; }
  void make_unreadable(const std::string& format) { unreadable_.insert(format); }
  // The next `times` texts put are refused.
  void fail_put_text(int times) { failing_text_puts_ = times; }
  void fail_put(const std::string& format) { failing_puts_.insert(format); }

  int opens() const { return opens_; }
  bool is_open() const { return open_; }

 private:
  mutable std::mutex mutex_;
  ClipboardContent published_;
  std::optional<ClipboardContent> staged_;
  std::map<std::string, std::size_t> claimed_sizes_;
  std::set<std::string> unreadable_;
  std::set<std::string> failing_puts_;
  int failing_text_puts_ = 0;
  bool open_ = false;
  int busy_opens_ = 0;
  int opens_ = 0;
  std::uint64_t changes_ = 0;
  Requests requests_;
  bool fetching_ = true;
  bool silent_ = false;
  bool staged_out_of_history_ = false;
  bool out_of_history_ = false;
};

}  // namespace zarvo::platform::fake
