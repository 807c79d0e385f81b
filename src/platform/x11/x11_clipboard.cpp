/*
 * Gathers a clipboard write in staged_ and hands it to the selection owner in one piece; reads
 * come from the content served here while this program owns the selection, otherwise by conversion
 * from the owner. A write has to run empty(), then the put calls, then close(), since empty()
 * creates the staged content that the others need. The mutex covers one call at a time, not the
 * whole sequence.
 */
#include "platform/x11/x11_clipboard.hpp"

#include <algorithm>

namespace zarvo::platform {
namespace {

constexpr const char* kClipboard = "CLIPBOARD";

}  // namespace

Result<std::unique_ptr<X11Clipboard>> X11Clipboard::open_desktop() {
  auto owner = X11SelectionOwner::open(kClipboard);
  TRY(owner);
  auto reader = X11Display::open();
  TRY(reader);
  return std::unique_ptr<X11Clipboard>(
      new X11Clipboard(std::move(*owner), X11SelectionReader(std::move(*reader), kClipboard)));
}

// --- The session -----------------------------------------------------------

bool X11Clipboard::open() { return true; }

// Publishes the staged content. After a session that only read, nothing is staged and the current
// owner keeps the selection.
void X11Clipboard::close() {
  std::lock_guard lock(mutex_);
  if (!staged_) return;
  owner_->own(std::move(*staged_));
  // Moving out leaves the optional engaged, so without the reset the next close() would take
  // ownership again with moved-from content.
  staged_.reset();
}

// Only starts a new stage and drops an unpublished one; what other programs see changes at
// close().
bool X11Clipboard::empty() {
  std::lock_guard lock(mutex_);
  staged_ = SelectionContent{};
  return true;
}

bool X11Clipboard::put_text(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!staged_) return false;
  staged_->text = text;
  return true;
}

void X11Clipboard::keep_out_of_history() {
  std::lock_guard lock(mutex_);
  if (staged_) staged_->out_of_history = true;
}

bool X11Clipboard::put(const std::string& format, const Bytes& data) {
  std::lock_guard lock(mutex_);
  if (!staged_ || !is_content_target(format)) return false;
  staged_->formats.emplace_back(format, data);
  return true;
}

// --- Reading: our own content as we serve it, another program's by conversion

std::optional<std::string> X11Clipboard::text() {
  std::lock_guard lock(mutex_);
  if (we_own()) return owner_->served()->text;
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    if (auto data = reader_.convert(target, SIZE_MAX)) return std::string(data->begin(), data->end());
  }
  // Older programs offer only STRING, which is Latin-1.
  const auto latin1 = reader_.convert("STRING", SIZE_MAX);
  if (!latin1) return std::nullopt;
  std::string text;
  for (const std::uint8_t byte : *latin1) {
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      // Latin-1 values equal their code points, so two UTF-8 bytes suffice: 0xE9 becomes 0xC3
      // 0xA9.
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

std::optional<std::vector<std::string>> X11Clipboard::formats() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  if (we_own()) {
    for (const auto& [name, data] : owner_->served()->formats) names.push_back(name);
    return names;
  }
  // No owner means an empty clipboard and an empty list; absent is kept for an owner whose targets
  // could not be read.
  if (reader_.owner() == None) return names;
  auto offered = reader_.targets();
  if (!offered) return std::nullopt;
  for (auto& name : *offered) {
    if (is_content_target(name) && std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

std::optional<Bytes> X11Clipboard::read(const std::string& format, std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  if (we_own()) {
    const auto content = owner_->served();
    const auto found = std::ranges::find(content->formats, format, &std::pair<std::string, Bytes>::first);
    // Content over the limit is refused whole, never cut short.
    if (found == content->formats.end() || found->second.size() > max_bytes) return std::nullopt;
    return found->second;
  }
  return reader_.convert(format.c_str(), max_bytes);
}

}  // namespace zarvo::platform
