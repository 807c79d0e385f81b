#include "input/clipboard.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::input {
namespace {

constexpr int kOpenAttempts = 8;
constexpr std::chrono::milliseconds kOpenRetryPause{15};

std::mutex& clipboard_lock() {
  static std::mutex lock;
  return lock;
}

AppError clipboard_error() { return AppError(ErrorKind::clipboard); }

void save_format(platform::Clipboard& clipboard, const std::string& format, ClipboardSnapshot& snapshot) {
  auto data = clipboard.read(format, kMaxSavedFormatBytes);
  if (data && !data->empty()) {
    snapshot.formats.emplace_back(format, std::move(*data));
    return;
  }
  if (!is_image_or_file_format(format)) return;
  snapshot.content_lost = true;
  log::warn(kInputClipboardLogTarget, "Format liess sich nicht sichern", {{"format", format}});
}

}  // namespace

Result<ClipboardSession> open_clipboard(platform::Clipboard& clipboard, const Waits& waits) {
  std::unique_lock lock(clipboard_lock());
  for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
    if (clipboard.open()) return ClipboardSession(std::move(lock), clipboard);
    if (attempt < kOpenAttempts) waits.sleep(kOpenRetryPause);
  }
  return fail(clipboard_error());
}

bool is_image_or_file_format(std::string_view format) {
  return format.starts_with("image/") || format == "text/uri-list" || format == "x-special/gnome-copied-files";
}

ClipboardSnapshot save_clipboard(platform::Clipboard& clipboard, const Waits& waits) {
  ClipboardSnapshot snapshot;
  auto session = open_clipboard(clipboard, waits);
  if (!session) {
    log::warn(kInputClipboardLogTarget, "Zwischenablage nicht lesbar, Inhalt wird nicht gesichert");
    snapshot.content_lost = true;
    return snapshot;
  }
  snapshot.text = clipboard.text();
  for (const auto& format : clipboard.formats()) save_format(clipboard, format, snapshot);
  if (!snapshot.formats.empty()) {
    std::uint64_t bytes = 0;
    for (const auto& [format, data] : snapshot.formats) bytes += data.size();
    log::debug(kInputClipboardLogTarget, "Zwischenablage gesichert",
               {{"formate", snapshot.formats.size()}, {"bytes", bytes}});
  }
  return snapshot;
}

Result<void> set_clipboard_text(ClipboardSession& session, const std::string& text) {
  if (session.clipboard().put_text(text)) return {};
  log::error(kInputClipboardLogTarget, "Text konnte nicht abgelegt werden",
             {{"error", "die Zwischenablage nahm den Text nicht an"}});
  return fail(clipboard_error());
}

Result<void> put_clipboard_text(platform::Clipboard& clipboard, const Waits& waits, const std::string& text) {
  auto session = open_clipboard(clipboard, waits);
  if (!session) return fail(session.error());
  if (!clipboard.empty()) return fail(clipboard_error());
  return set_clipboard_text(*session, text);
}

Result<void> restore_clipboard(platform::Clipboard& clipboard, const Waits& waits, const ClipboardSnapshot& snapshot) {
  auto session = open_clipboard(clipboard, waits);
  if (!session) return fail(session.error());
  if (!clipboard.empty()) return fail(clipboard_error());
  Result<void> result;
  if (snapshot.text) result = set_clipboard_text(*session, *snapshot.text);
  for (const auto& [format, data] : snapshot.formats) {
    if (clipboard.put(format, data)) continue;
    log::warn(kInputClipboardLogTarget, "Format liess sich nicht zurücklegen", {{"format", format}});
    if (result) result = fail(clipboard_error());
  }
  return result;
}

}  // namespace zarvo::input
