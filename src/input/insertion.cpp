#include "input/insertion.hpp"

#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/text.hpp"
#include "core/config/program_names.hpp"
#include "input/clipboard.hpp"
#include "input/held_modifiers.hpp"
#include "input/send_input.hpp"
#include "input/terminals.hpp"
#include "input/typing.hpp"
#include "platform/virtual_keys.hpp"

namespace zarvo::input {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkV = 0x56;
constexpr auto kFlyoutLookPause = 25ms;
constexpr auto kFlyoutWait = 350ms;
constexpr auto kAnswerLimit = 2000ms;
constexpr auto kPasteSettle = 120ms;
constexpr auto kOfferWait = 150ms;
constexpr auto kOfferLook = 5ms;
// Generous: a busy terminal may take its time over a long text.
constexpr auto kFetchLimit = 5000ms;
constexpr auto kFetchLook = 10ms;
constexpr auto kOwnWindowWait = 1500ms;
constexpr auto kOwnWindowLook = 20ms;
constexpr std::string_view kUnknownWindow = "ein unbekanntes Fenster";

// Looks every `look` until `done` holds; false when `limit` passed first.
template <class Done>
bool wait_until(const Waits& waits, std::chrono::milliseconds limit, std::chrono::milliseconds look, Done done) {
  const auto start = waits.clock.now();
  while (!done()) {
    if (waits.since(start) >= limit) return false;
    waits.sleep(look);
  }
  return true;
}

// A window the desktop names nothing of: where windows are named only as
// they report their activation (the accessibility bus), also the moment
// between one window's leaving and the next one's coming.
bool nameless(const platform::ForegroundFacts& facts) {
  return facts.process_id == 0 && facts.title.empty() && facts.class_name.empty();
}

// The program's own windows (the edit window hiding, the main window) are
// never where the user wants the text; right after the edit window hid, the
// target may take a moment to come back to the front, meanwhile named or
// nameless.
std::optional<core::TargetWindow> capture_past_own_windows(const platform::InsertionParts& parts, const Waits& waits,
                                                           const std::optional<core::TargetWindow>& known) {
  const bool known_by_name = known && !(known->exe.empty() && known->title.empty() && known->class_name.empty());
  const auto passing = [&](const platform::ForegroundFacts& facts) {
    return facts.own || (known_by_name && nameless(facts));
  };
  const auto start = waits.clock.now();
  auto facts = parts.windows->foreground();
  while (facts && passing(*facts) && waits.since(start) < kOwnWindowWait) {
    waits.sleep(kOwnWindowLook);
    facts = parts.windows->foreground();
  }
  return target_of(*parts.windows, facts, known);
}

std::string or_unknown(const std::string& exe) { return exe.empty() ? std::string(kUnknownWindow) : exe; }

// The window named in front may have lost the keyboard since its program
// last said so: on GNOME the focus goes to nothing, or to one of this
// program's windows, when the edit window hides, while the accessibility
// bus still names the target. The keys would go nowhere, or into this
// program, and a paste's fetch would prove nothing; the focus is given the
// moment it takes to come back.
bool keyboard_with(const platform::InsertionParts& parts, const Waits& waits, const core::TargetWindow& current) {
  return wait_until(waits, kOwnWindowWait, kOwnWindowLook,
                    [&] { return parts.windows->holds_keyboard(current.hwnd) != false; });
}

// A start menu or search opened over the target: tap Esc and wait for the
// window behind it.
core::TargetWindow close_flyout(const platform::InsertionParts& parts, const Waits& waits, core::TargetWindow current) {
  const platform::KeyInput esc[] = {platform::key_down(kVkEscape), platform::key_up(kVkEscape)};
  if (auto tapped = send_inputs(*parts.keys, esc); !tapped) {
    log::warn(kInputLogTarget, "Flyout liess sich nicht schliessen",
              {{"error", tapped.error()}, {"flyout", log::Identifying{current.exe}}});
    return current;
  }
  const auto start = waits.clock.now();
  while (waits.since(start) < kFlyoutWait) {
    waits.sleep(kFlyoutLookPause);
    const auto now = capture_target(*parts.windows);
    if (!now || now->hwnd == current.hwnd || is_shell_flyout(now->exe)) continue;
    log::info(kInputLogTarget, "Flyout der Shell geschlossen, dahinter liegt das Ziel",
              {{"flyout", log::Identifying{current.exe}},
               {"dahinter", log::Identifying{now->exe}},
               {"nach_ms", waits.since(start).count()}});
    return *now;
  }
  log::warn(kInputLogTarget, "Flyout der Shell bleibt vorn", {{"flyout", log::Identifying{current.exe}}});
  return current;
}

// The window changed while the user spoke: the dictation is kept on the
// clipboard when that loses nothing but a text.
AppError refuse_changed_target(platform::SystemClipboard& clipboard, const Waits& waits, const std::string& text,
                               const core::TargetWindow& start, const core::TargetWindow& current) {
  const auto snapshot = save_clipboard(clipboard, waits);
  bool in_clipboard = false;
  if (snapshot.formats.empty() && !snapshot.content_lost) {
    in_clipboard = put_clipboard_text(clipboard, waits, text).has_value();
    // A put that failed half-way must not cost the user the text they had.
    if (!in_clipboard) (void)restore_clipboard(clipboard, waits, snapshot);
  }
  log::warn(kInputLogTarget, "Fenster gewechselt — der Text wurde nicht eingefügt",
            {{"erwartet", log::Identifying{start.exe}},
             {"gefunden", log::Identifying{current.exe}},
             {"in_zwischenablage", in_clipboard}});
  return AppError::target_changed(or_unknown(current.exe), or_unknown(start.exe), in_clipboard);
}

// Ctrl+V, or Ctrl+Shift+V where a terminal takes that as its paste key.
std::vector<platform::KeyInput> paste_keys(PasteKey key) {
  std::vector<platform::KeyInput> keys{platform::key_down(platform::kVkControl)};
  if (key == PasteKey::ctrl_shift_v) keys.push_back(platform::key_down(kVkShift));
  keys.insert(keys.end(), {platform::key_down(kVkV), platform::key_up(kVkV)});
  if (key == PasteKey::ctrl_shift_v) keys.push_back(platform::key_up(kVkShift));
  keys.push_back(platform::key_up(platform::kVkControl));
  return keys;
}

// The target never asked for the text. The user's own content goes back,
// as after every paste, and the dictated text stays in the dashboard; on a
// clipboard that was empty the text stays, ready for Ctrl+V. When the
// content was not saved or does not go back, the error says it is gone.
AppError give_back_unfetched(platform::SystemClipboard& clipboard, const Waits& waits,
                             const core::TargetWindow& current, const core::InputSettings& options,
                             const ClipboardSnapshot& snapshot) {
  auto left = UnfetchedClipboard::text_left;
  const bool was_empty = !snapshot.text && snapshot.formats.empty();
  if (snapshot.content_lost) {
    left = UnfetchedClipboard::content_lost;
  } else if (!was_empty && options.restore_clipboard) {
    const auto restored = restore_clipboard(clipboard, waits, snapshot);
    if (!restored)
      log::warn(kInputLogTarget, "Zwischenablage konnte nicht wiederhergestellt werden", {{"error", restored.error()}});
    left = restored ? UnfetchedClipboard::content_back : UnfetchedClipboard::content_lost;
  }
  log::warn(kInputLogTarget, "Das Zielfenster hat den Text nicht abgeholt",
            {{"ziel", log::Identifying{current.exe}},
             {"gewartet_ms", kFetchLimit.count()},
             {"zwischenablage_zurueck", left == UnfetchedClipboard::content_back}});
  return AppError::paste_not_fetched(or_unknown(current.exe), left);
}

Result<bool> paste(const platform::InsertionParts& parts, const Waits& waits, const std::string& text,
                   const core::TargetWindow& current, const core::InputSettings& options,
                   InsertionGroundwork* groundwork) {
  auto saved = groundwork ? groundwork->take_snapshot(*parts.clipboard) : std::nullopt;
  const auto snapshot = saved ? std::move(*saved) : save_clipboard(*parts.clipboard, waits);
  if (snapshot.content_lost)
    log::warn(kInputLogTarget, "Die Zwischenablage enthielt etwas, das sich nicht sichern lässt");
  if (auto put = put_clipboard_text(*parts.clipboard, waits, text, Passing::yes); !put) {
    // The clipboard may be half-written now; the user's content goes back.
    (void)restore_clipboard(*parts.clipboard, waits, snapshot);
    return fail(put.error());
  }
  // Terminals (gnome-terminal) ignore their paste key until they have asked
  // the new owner what it holds. Other programs ask only once the key came,
  // so waiting for them would only delay every paste.
  const PasteKey key = paste_key_of(current);
  if (key == PasteKey::ctrl_shift_v) {
    const auto offered = parts.clipboard->requests();
    (void)wait_until(waits, kOfferWait, kOfferLook, [&] { return parts.clipboard->requests().any != offered.any; });
  }
  const auto before = parts.clipboard->requests();
  const auto pasted = send_inputs(*parts.keys, paste_keys(key));
  if (current.hwnd == 0 || !parts.round_trip->answers(current.hwnd, kAnswerLimit))
    log::warn(kInputLogTarget, "Das Zielfenster antwortet nicht — die Zwischenablage wird trotzdem zurückgesetzt",
              {{"timeout_ms", kAnswerLimit.count()}});
  // Putting the old content back before the target fetched the text would
  // paste the old content.
  const bool fetched = pasted && wait_until(waits, kFetchLimit, kFetchLook,
                                            [&] { return parts.clipboard->requests().text != before.text; });
  if (pasted && !fetched) return fail(give_back_unfetched(*parts.clipboard, waits, current, options, snapshot));
  waits.sleep(kPasteSettle);
  if (options.restore_clipboard) {
    if (auto restored = restore_clipboard(*parts.clipboard, waits, snapshot); !restored)
      log::warn(kInputLogTarget, "Zwischenablage konnte nicht wiederhergestellt werden", {{"error", restored.error()}});
  }
  TRY(pasted);
  return snapshot.content_lost;
}

// Keys that went out are not yet text in the target: typing counts only once
// the target answers after them, as a paste counts once it fetched the text.
Result<void> type_into(const platform::InsertionParts& parts, const std::string& text,
                       const core::TargetWindow& current) {
  if (auto typed = type_text(*parts.keys, text); !typed) return typed;
  // A keyboard that left the target while the keys went out took some of
  // them elsewhere.
  if (parts.round_trip->answers(current.hwnd, kAnswerLimit) && parts.windows->holds_keyboard(current.hwnd) != false)
    return {};
  log::warn(kInputLogTarget, "Das Zielfenster hat die getippten Zeichen nicht abgenommen",
            {{"ziel", log::Identifying{current.exe}}, {"gewartet_ms", kAnswerLimit.count()}});
  return fail(AppError::typing_not_confirmed(or_unknown(current.exe)));
}

// A terminal without a paste key would take the paste keys and insert
// nothing, so it is typed into. A desktop that types only what its layout
// carries would drop a character the layout lacks, and the rest after it:
// such a text is pasted where the target takes a paste.
InputMethod method_for(const platform::InsertionParts& parts, const core::TargetWindow& current,
                       const core::InputSettings& options, std::string_view text) {
  const bool typing_app = std::ranges::any_of(
      options.typing_apps, [&](const std::string& app) { return core::names_program(app, current.exe); });
  if (typing_app || paste_key_of(current) == PasteKey::none) return InputMethod::typing;
  if (options.method == InputMethod::typing && parts.abilities.paste && !can_type(*parts.keys, text)) {
    log::info(kInputLogTarget,
              "Das Tastaturlayout hat nicht jedes Zeichen des Textes, er wird eingefügt statt getippt");
    return InputMethod::clipboard;
  }
  return options.method;
}

}  // namespace

void InsertionGroundwork::lay(const platform::InsertionParts& parts, const Waits& waits, bool pasting) {
  parts.keys->prepare();
  if (!pasting) return;
  std::lock_guard lock(mutex_);
  changes_ = parts.clipboard->change_count();
  snapshot_ = save_clipboard(*parts.clipboard, waits);
}

std::optional<ClipboardSnapshot> InsertionGroundwork::take_snapshot(platform::SystemClipboard& clipboard) {
  std::lock_guard lock(mutex_);
  auto snapshot = std::exchange(snapshot_, std::nullopt);
  if (snapshot && clipboard.change_count() != changes_) return std::nullopt;
  return snapshot;
}

std::string_view input_method_name(InputMethod method) {
  return method == InputMethod::typing ? "Typing" : "Clipboard";
}

Result<InsertionOutcome> insertion_task(const platform::InsertionParts& parts, const Waits& waits,
                                        const std::string& text, const core::InputSettings& options,
                                        const std::optional<core::TargetWindow>& start,
                                        InsertionGroundwork* groundwork) {
  if (text::is_blank(text)) return fail(AppError::internal("Es gibt nichts einzufügen."));
  auto captured = capture_past_own_windows(parts, waits, start);
  if (!captured) {
    log::warn(kInputLogTarget, "Kein Vordergrundfenster");
    return fail(AppError(ErrorKind::text_injection_failed));
  }
  core::TargetWindow current = std::move(*captured);
  if (start && is_shell_flyout(current.exe) && current.hwnd != start->hwnd)
    current = close_flyout(parts, waits, std::move(current));
  if (start) {
    if (is_shell_window(*start)) {
      log::info(kInputLogTarget, "Beim Aufnahmestart stand die Shell vorn — eingefügt wird, wo der Fokus jetzt liegt",
                {{"shell", log::Identifying{start->exe}},
                 {"klasse", log::Identifying{start->class_name}},
                 {"jetzt", log::Identifying{current.exe}}});
    } else if (options.on_target_changed == OnTargetChanged::keep && start->hwnd != current.hwnd) {
      return fail(refuse_changed_target(*parts.clipboard, waits, text, *start, current));
    }
  }
  if (!keyboard_with(parts, waits, current)) {
    core::TargetWindow keys_elsewhere;
    return fail(refuse_changed_target(*parts.clipboard, waits, text, start.value_or(current), keys_elsewhere));
  }
  if (current.elevated) {
    log::warn(kInputLogTarget, "Zielfenster läuft mit höheren Rechten", {{"process", log::Identifying{current.exe}}});
    return fail(AppError(ErrorKind::target_elevated));
  }
  const InputMethod method = method_for(parts, current, options, text);
  const std::uint64_t chars = text::char_count(text);
  log::info(kInputLogTarget, "Text wird eingefügt",
            {{"process", log::Identifying{current.exe}}, {"method", input_method_name(method)}, {"chars", chars}});
  TRY(release_held_modifiers(*parts.held_keys, *parts.keys));
  InsertionOutcome outcome{current.exe, chars, method, false};
  if (method == InputMethod::typing) {
    TRY(type_into(parts, text, current));
    return outcome;
  }
  auto lost = paste(parts, waits, text, current, options, groundwork);
  TRY(lost);
  outcome.content_lost = *lost;
  return outcome;
}

std::optional<std::string> report_insertion(EventSink& events, const Result<InsertionOutcome>& outcome) {
  if (outcome) {
    log::info(kSessionLogTarget, "Text eingefügt",
              {{"ziel", log::Identifying{outcome->ziel}},
               {"verfahren", input_method_name(outcome->verfahren)},
               {"zeichen", outcome->zeichen}});
    if (outcome->content_lost)
      (void)emit_error_event(events, to_ipc_error(AppError(ErrorKind::clipboard_content_lost)));
    return outcome->ziel;
  }
  const AppError& error = outcome.error();
  // Not inserted, but kept for the user on the clipboard.
  const bool kept = error.kind() == ErrorKind::target_changed ||
                    (error.unfetched_clipboard() && error.unfetched_clipboard() != UnfetchedClipboard::content_lost);
  if (kept)
    log::info(kSessionLogTarget, "Nicht eingefügt", {{"error", error}});
  else
    log::error(kSessionLogTarget, "Einfügen fehlgeschlagen", {{"error", error}});
  (void)emit_error_event(events, to_ipc_error(error));
  return std::nullopt;
}

}  // namespace zarvo::input
