/*
 * Saves, replaces and restores the clipboard's content. Each of these operations opens its own
 * session through open_clipboard, which holds a process-wide lock, so threads of this program take
 * turns. Saving works within limits on count, size and time and notes in the snapshot when an
 * image or file was lost. Writing first empties the clipboard and then puts the new content on it
 * within the same session.
 */
#include "input/clipboard.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"

#include <algorithm>

namespace zarvo::input {
namespace {

// Eight attempts have seven pauses between them, so the pauses add up to at most 105 ms.
constexpr int kOpenAttempts = 8;
constexpr std::chrono::milliseconds kOpenRetryPause{15};

// The mutex is not recursive: a thread that opens a second session while it still holds one would
// block itself.
std::mutex& clipboard_lock() {
  static std::mutex lock;
  return lock;
}

AppError clipboard_error() { return AppError(ErrorKind::clipboard); }

std::uint64_t saved_bytes(const ClipboardSnapshot& snapshot) {
  std::uint64_t bytes = 0;
  for (const auto& [format, data] : snapshot.formats) bytes += data.size();
  return bytes;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// Why a format was not copied into the snapshot, when it was a limit.
std::optional<std::string_view> over_limit(const ClipboardSnapshot& snapshot, const Waits& waits,
                                           std::chrono::steady_clock::time_point start) {
  // These limits are tested between formats, so a single slow read can still run past the time
  // limit.
  if (snapshot.formats.size() >= kMaxSavedFormats) return "Anzahl der Formate";
  if (saved_bytes(snapshot) >= kMaxSnapshotBytes) return "Gesamtgrösse";
  if (waits.since(start) >= kSnapshotTime) return "Zeit";
  return std::nullopt;
}

void save_format(platform::SystemClipboard& clipboard, const std::string& format, std::size_t max_bytes,
                 ClipboardSnapshot& snapshot) {
  auto data = clipboard.read(format, max_bytes);
  // An empty read counts as not saved, just like a failed one.
  if (data && !data->empty()) {
    snapshot.formats.emplace_back(format, std::move(*data));
    return;
  }
  // Other formats are dropped without a warning; only images and file lists mark the snapshot as
  // lossy.
  if (!is_image_or_file_format(format)) return;
  snapshot.content_lost = true;
  log::warn(kInputClipboardLogTarget, "Format liess sich nicht sichern", {{"format", format}});
}

}  // namespace

Result<ClipboardSession> open_clipboard(platform::SystemClipboard& clipboard, const Waits& waits) {
  std::unique_lock lock(clipboard_lock());
  for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
    // The lock moves into the session and stays held until that ends; if every attempt fails, it
    // is released on return.
    if (clipboard.open()) return ClipboardSession(std::move(lock), clipboard);
    if (attempt < kOpenAttempts) waits.sleep(kOpenRetryPause);
  }
  return fail(clipboard_error());
}

bool is_image_or_file_format(std::string_view format) {
  return format.starts_with("image/") || format == "text/uri-list" || format == "x-special/gnome-copied-files";
}

ClipboardSnapshot save_clipboard(platform::SystemClipboard& clipboard, const Waits& waits) {
  ClipboardSnapshot snapshot;
  auto session = open_clipboard(clipboard, waits);
  if (!session) {
    log::warn(kInputClipboardLogTarget, "Zwischenablage nicht lesbar, Inhalt wird nicht gesichert");
    snapshot.content_lost = true;
    return snapshot;
  }
  const auto start = waits.clock.now();
  // An owner that does not even say what it holds would not hand it over
  // either; whatever it holds is lost once the clipboard is overwritten.
  const auto formats = clipboard.formats();
  if (!formats) {
    log::warn(kInputClipboardLogTarget, "Die Zwischenablage antwortet nicht, Inhalt wird nicht gesichert");
    snapshot.content_lost = true;
    return snapshot;
  }
  // The text is read apart from the formats and before them, so it is kept even when a limit cuts
  // the list short, and its size does not count towards the snapshot's bytes.
  snapshot.text = clipboard.text();
  std::vector<std::string> left_out;
  std::optional<std::string_view> reason;
  for (const auto& format : *formats) {
    // The first limit reached stays the reason, so every format after it is left out too, even a
    // small one that would still fit.
    if (!reason) reason = over_limit(snapshot, waits, start);
    if (reason) {
      left_out.push_back(format);
      if (is_image_or_file_format(format)) snapshot.content_lost = true;
      continue;
    }
    // Cannot wrap below zero, because over_limit has just ruled out a full snapshot. With 200 MiB
    // saved, 56 MiB of room remain and replace the 128 MiB limit for one format.
    const std::uint64_t room = kMaxSnapshotBytes - saved_bytes(snapshot);
    save_format(clipboard, format, static_cast<std::size_t>(std::min<std::uint64_t>(kMaxSavedFormatBytes, room)),
                snapshot);
  }
  // A format is left out only once a reason is set, so the reason can be read here.
  if (!left_out.empty())
    log::warn(kInputClipboardLogTarget, "Zwischenablage nur teilweise gesichert",
              {{"ausgelassen", joined(left_out)}, {"grenze", std::string(*reason)}});
  if (!snapshot.formats.empty())
    log::debug(kInputClipboardLogTarget, "Zwischenablage gesichert",
               {{"formate", snapshot.formats.size()}, {"bytes", saved_bytes(snapshot)}});
  return snapshot;
}

Result<void> set_clipboard_text(ClipboardSession& session, const std::string& text) {
  if (session.clipboard().put_text(text)) return {};
  log::error(kInputClipboardLogTarget, "Text konnte nicht abgelegt werden",
             {{"error", "die Zwischenablage nahm den Text nicht an"}});
  return fail(clipboard_error());
}

Result<void> put_clipboard_text(platform::SystemClipboard& clipboard, const Waits& waits, const std::string& text,
                                Passing passing) {
  auto session = open_clipboard(clipboard, waits);
  TRY(session);
  // From here on the old content is gone, so a caller that wants it back must have saved it
  // before.
  if (!clipboard.empty()) return fail(clipboard_error());
  // The hint is set on the emptied clipboard, before the text goes on it.
  if (passing == Passing::yes) clipboard.keep_out_of_history();
  return set_clipboard_text(*session, text);
}

Result<void> restore_clipboard(platform::SystemClipboard& clipboard, const Waits& waits,
                               const ClipboardSnapshot& snapshot) {
  auto session = open_clipboard(clipboard, waits);
  TRY(session);
  // With an empty snapshot nothing follows this step and the clipboard stays empty.
  if (!clipboard.empty()) return fail(clipboard_error());
  Result<void> result;
  if (snapshot.text) result = set_clipboard_text(*session, *snapshot.text);
  for (const auto& [format, data] : snapshot.formats) {
    if (clipboard.put(format, data)) continue;
    log::warn(kInputClipboardLogTarget, "Format liess sich nicht zurücklegen", {{"format", format}});
    // Keeps the first error and goes on, so one refused format does not stop the others from being
    // put back.
    if (result) result = fail(clipboard_error());
  }
  return result;
}

}  // namespace zarvo::input
