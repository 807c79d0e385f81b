#pragma once
// Borrowing the user's clipboard: save what it holds, put a text on it, put
// the saved content back. A format that cannot be saved is lost when the
// clipboard is overwritten; for images and files that must be reported.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "input/waits.hpp"
#include "platform/system_clipboard.hpp"

namespace zarvo::input {

inline constexpr std::size_t kMaxSavedFormatBytes = 134'217'728;  // 128 MiB
// A snapshot copies no more than this; what is left out is logged, and an
// image or file left out counts as lost.
inline constexpr std::size_t kMaxSavedFormats = 32;
inline constexpr std::uint64_t kMaxSnapshotBytes = 268'435'456;  // 256 MiB
inline constexpr std::chrono::milliseconds kSnapshotTime{3000};

struct ClipboardSnapshot {
  std::vector<std::pair<std::string, platform::Bytes>> formats;  // in saving order
  std::optional<std::string> text;
  // An image or file format could not be saved, or the clipboard not read.
  bool content_lost = false;
};

// One session of this program on the clipboard: the process-wide lock is held
// and the clipboard open until the session ends.
class ClipboardSession {
 public:
  ClipboardSession(std::unique_lock<std::mutex> lock, platform::SystemClipboard& clipboard)
      : lock_(std::move(lock)), clipboard_(&clipboard) {}
  ClipboardSession(ClipboardSession&& other) noexcept
      : lock_(std::move(other.lock_)), clipboard_(std::exchange(other.clipboard_, nullptr)) {}
  ClipboardSession& operator=(ClipboardSession&&) = delete;
  ~ClipboardSession() {
    if (clipboard_ != nullptr) clipboard_->close();
  }
  platform::SystemClipboard& clipboard() { return *clipboard_; }

 private:
  std::unique_lock<std::mutex> lock_;
  platform::SystemClipboard* clipboard_;
};

// Up to 8 attempts 15 ms apart, for programs that hold the clipboard briefly.
Result<ClipboardSession> open_clipboard(platform::SystemClipboard& clipboard, const Waits& waits);
// Image formats and file lists: losing them must be reported.
bool is_image_or_file_format(std::string_view format);
// Never fails: an unreadable clipboard gives an empty snapshot marked lost.
ClipboardSnapshot save_clipboard(platform::SystemClipboard& clipboard, const Waits& waits);
// Afterwards the clipboard holds only this text; a passing text is offered
// with the hint that keeps it out of clipboard managers' history.
enum class Passing { no, yes };
Result<void> put_clipboard_text(platform::SystemClipboard& clipboard, const Waits& waits, const std::string& text,
                                Passing passing = Passing::no);
// On the open, emptied clipboard.
Result<void> set_clipboard_text(ClipboardSession& session, const std::string& text);
// Puts back what it can; the result is the first failure met.
Result<void> restore_clipboard(platform::SystemClipboard& clipboard, const Waits& waits,
                               const ClipboardSnapshot& snapshot);

}  // namespace zarvo::input
