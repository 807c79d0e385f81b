/*
 * Fetches the text selected in the target window by way of the clipboard. Targets where the copy
 * cannot work or could do harm are turned down before any key goes out. Then fetch_selection saves
 * the clipboard, sends Ctrl+C, waits for the change count to move and reads the text. The saved
 * content is put back whether or not that reading succeeded.
 */
#include "input/auswahl.hpp"

#include <optional>
#include <string>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/text.hpp"
#include "input/clipboard.hpp"
#include "input/held_modifiers.hpp"
#include "input/send_input.hpp"
#include "input/terminals.hpp"
#include "platform/virtual_keys.hpp"

namespace zarvo::input {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kVkC = 0x43;
constexpr auto kAnswerLimit = 300ms;
constexpr auto kCopyWait = 300ms;
constexpr auto kCopyLookPause = 15ms;

// Why the edit key cannot work on this desktop; none where it can. Checked
// before any key goes out: a blind Ctrl+C into an unknown window may stop
// the program running in a terminal.
std::optional<std::string> edit_limit(const platform::InsertionAbilities& abilities, const core::TargetWindow& target) {
  if (!abilities.window_list)
    return "Der Desktop nennt Zarvo Dedev das Fenster im Vordergrund nicht. Ein Terminal wäre so nicht zu erkennen, "
           "und dort würde Strg+C das laufende Programm abbrechen.";
  // Where the window list only knows some programs (the accessibility bus
  // knows no X program), a window it cannot name could be a terminal.
  if (target.exe.empty() && target.class_name.empty())
    return "Das Fenster im Vordergrund gibt sich Zarvo Dedev nicht zu erkennen. Ein Terminal wäre so nicht zu "
           "erkennen, und dort würde Strg+C das laufende Programm abbrechen.";
  if (!abilities.paste)
    return "Der Desktop lässt kein Programm an die Zwischenablage, die Markierung lässt sich so nicht lesen.";
  return std::nullopt;
}

bool clipboard_changed(platform::SystemClipboard& clipboard, const Waits& waits, std::uint64_t before) {
  const auto start = waits.clock.now();
  // With a look every 15 ms, 300 ms allow about 20 looks.
  while (waits.since(start) < kCopyWait) {
    if (clipboard.change_count() != before) return true;
    waits.sleep(kCopyLookPause);
  }
  // One last look catches a change that came during the final pause.
  return clipboard.change_count() != before;
}

Result<std::string> read_selection(platform::SystemClipboard& clipboard, const Waits& waits, std::uint64_t before) {
  if (!clipboard_changed(clipboard, waits, before)) return fail(AppError(ErrorKind::keine_auswahl));
  std::optional<std::string> text;
  {
    // The inner scope ends the session right after the read: restore_clipboard opens its own
    // later, and the process-wide lock cannot be taken twice by one thread.
    auto session = open_clipboard(clipboard, waits);
    if (!session) return fail(AppError(ErrorKind::keine_auswahl));
    text = clipboard.text();
  }
  if (!text || text::is_blank(*text)) return fail(AppError(ErrorKind::keine_auswahl));
  // A selection of exactly 20,000 characters still passes; 20,001 fails with both numbers in the
  // error.
  if (const auto chars = text::char_count(*text); chars > kMaxSelectionChars)
    return fail(AppError::auswahl_zu_lang(chars, kMaxSelectionChars));
  return std::move(*text);
}

}  // namespace

Result<core::BearbeitenKontext> fetch_selection(const platform::InsertionParts& parts, const Waits& waits,
                                                const core::TargetWindow& target) {
  if (auto limit = edit_limit(parts.abilities, target))
    return fail(AppError(ErrorKind::bearbeiten_nicht_moeglich, *limit));
  if (is_terminal(target)) return fail(AppError(ErrorKind::bearbeiten_im_terminal));
  if (target.elevated) return fail(AppError(ErrorKind::target_elevated));
  // A modifier the user still holds, such as Shift, would turn the Ctrl+C below into another
  // combination.
  TRY(release_held_modifiers(*parts.held_keys, *parts.keys));
  const auto snapshot = save_clipboard(*parts.clipboard, waits);
  // Taken after the save and before the keys go out, so that a later difference points to the
  // copy. Taken after sending, it could already include the change and the wait would run out.
  const std::uint64_t before = parts.clipboard->change_count();
  const platform::KeyInput ctrl_c[] = {platform::key_down(platform::kVkControl), platform::key_down(kVkC),
                                       platform::key_up(kVkC), platform::key_up(platform::kVkControl)};
  TRY(send_inputs(*parts.keys, ctrl_c));
  // The answer is ignored, since the change count decides whether the copy arrived; a window
  // handle of 0 has nobody to ask.
  if (target.hwnd != 0) (void)parts.round_trip->answers(target.hwnd, kAnswerLimit);
  auto selection = read_selection(*parts.clipboard, waits, before);
  // Restored before the selection is checked, so a failed read also gives the user's content back.
  // A failed restore is only logged and does not cost the fetched text.
  if (auto restored = restore_clipboard(*parts.clipboard, waits, snapshot); !restored)
    log::warn(kAuswahlLogTarget, "Zwischenablage nach dem Holen nicht wiederhergestellt",
              {{"error", restored.error()}});
  TRY(selection);
  return core::BearbeitenKontext{std::move(*selection), target, std::nullopt};
}

}  // namespace zarvo::input
