/*
 * Turns single key events into hotkey events by comparing the held modifiers with the packed
 * combinations. on_key filters first, then takes one of two paths, depending on whether the
 * dictation combination has a main key. The latches in the shared configuration carry the state
 * from one event to the next: a report is made only when a latch changes, which is what silences
 * auto-repeat. The result is returned as a HookOutcome for the caller to carry out.
 */
#include "hotkey/hook_logic.hpp"

#include "core/config/hotkey.hpp"

namespace zarvo::hotkey {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The packed form holds the key in the low 32 bits and the modifiers in the 8 bits above them.
std::uint32_t key_of(std::uint64_t packed) { return static_cast<std::uint32_t>(packed & 0xFFFF'FFFFu); }
std::uint8_t modifiers_of(std::uint64_t packed) { return static_cast<std::uint8_t>((packed >> 32) & 0xFF); }
bool all_set(std::uint8_t held, std::uint8_t wanted) { return (held & wanted) == wanted; }
// Returns the previous value, so callers can tell a change from a repeat.
bool swap(std::atomic<bool>& latch, bool value) { return latch.exchange(value, kRelaxed); }

// Tapping a neutral key keeps a lone Win release from opening the start menu.
std::uint16_t mask_tap(std::uint8_t modifiers, bool mask_start_menu) {
  if (!mask_start_menu || (modifiers & core::kWin) == 0) return 0;
  // With Ctrl in the combination that key is already down, so Ctrl+Win taps F13, while Win alone
  // or Win+Alt taps Control.
  return (modifiers & core::kCtrl) != 0 ? kVkF13 : platform::kVkControl;
}

struct ModifierKey {
  std::uint16_t vk;
  std::uint8_t bit;
};

constexpr std::array<ModifierKey, 11> kModifierKeys{{{0x10, core::kShift},
                                                     {0xA0, core::kShift},
                                                     {0xA1, core::kShift},
                                                     {0x11, core::kCtrl},
                                                     {0xA2, core::kCtrl},
                                                     {0xA3, core::kCtrl},
                                                     {0x12, core::kAlt},
                                                     {0xA4, core::kAlt},
                                                     {0xA5, core::kAlt},
                                                     {0x5B, core::kWin},
                                                     {0x5C, core::kWin}}};

// One side combination (extra modifiers allowed): the toggle or the edit key.
enum class SideStep { go_on, stop };
SideStep side_combination(std::uint8_t held, std::uint8_t wanted, std::atomic<bool>& latch, HookShared& config,
                          HotkeyEvent pressed, const HotkeyEvent* released, HookOutcome& out) {
  if (all_set(held, wanted)) {
    if (swap(latch, true)) return SideStep::stop;
    // Dictation that is already running gives way. With dictation on Ctrl+Win and the edit
    // combination on Ctrl+Win+Alt, the first two keys report Pressed, and adding Alt reports
    // Aborted, then PromptPressed. These two events fill the outcome's array, which emit does not
    // check.
    if (swap(config.combo_down, false)) out.emit(HotkeyEvent::Aborted);
    out.emit(pressed);
    out.tap = mask_tap(wanted, config.mask_start_menu.load(kRelaxed));
    return SideStep::stop;
  }
  // Not held now and not held before: this combination has no say, and the next one is tried. If
  // it was held, the event ends here, with or without a release to report.
  if (!swap(latch, false)) return SideStep::go_on;
  if (released != nullptr) out.emit(*released);
  return SideStep::stop;
}

}  // namespace

bool is_modifier_key(std::uint16_t vk) {
  for (const auto& key : kModifierKeys)
    if (key.vk == vk) return true;
  return false;
}

std::uint8_t current_modifiers(platform::ModifierState& keys, std::uint16_t vk, bool is_down) {
  std::uint8_t mask = 0;
  if (keys.is_down(0x11)) mask |= core::kCtrl;
  if (keys.is_down(0x12) || keys.is_down(0xA4) || keys.is_down(0xA5)) mask |= core::kAlt;
  if (keys.is_down(0x10) || keys.is_down(0xA0) || keys.is_down(0xA1)) mask |= core::kShift;
  if (keys.is_down(0x5B) || keys.is_down(0x5C)) mask |= core::kWin;
  // The event's own key overrides the queried state, which may not show this event yet.
  for (const auto& key : kModifierKeys) {
    if (key.vk != vk) continue;
    mask = is_down ? (mask | key.bit) : (mask & ~key.bit);
  }
  return mask;
}

HookOutcome HookLogic::on_key(const platform::KeyEvent& event, HookShared* config) {
  // Counted ahead of the filters, so the watchdog's figure includes events seen during capture and
  // synthetic ones.
  status_.events_seen.fetch_add(1, kRelaxed);
  if (status_.capture_active.load(kRelaxed) || config == nullptr) return {};
  const std::uint64_t combo = config->combo.load(kRelaxed);
  if (event.synthetic) return {};
  if (key_of(combo) != 0) return with_main_key(event, *config, combo);
  return modifiers_only(event, *config, modifiers_of(combo));
}

HookOutcome HookLogic::with_main_key(const platform::KeyEvent& event, HookShared& config, std::uint64_t combo) {
  HookOutcome out;
  const std::uint32_t key = key_of(combo);
  const std::uint8_t mask = modifiers_of(combo);
  if (event.vk != key) return out;
  const bool suppress = config.suppress.load(kRelaxed);
  if (!event.down) {
    // The modifiers are not compared on release: letting go of Ctrl before the main key must still
    // end the dictation. A key-up without a reported press passes through.
    if (!swap(config.combo_down, false)) return out;
    out.emit(HotkeyEvent::Released);
    out.swallow = suppress;
    return out;
  }
  // The match is exact here, so an extra modifier leaves the key to other programs.
  if (current_modifiers(keys_, event.vk, true) != mask) return out;
  if (swap(config.combo_down, true)) {
    out.swallow = suppress;  // auto-repeat
    return out;
  }
  out.emit(HotkeyEvent::Pressed);
  if (!suppress) return out;
  // With the main key swallowed, the system would see Win pressed and released alone, hence the
  // tap.
  out.tap = mask_tap(mask, config.mask_start_menu.load(kRelaxed));
  out.swallow = true;
  return out;
}

HookOutcome HookLogic::modifiers_only(const platform::KeyEvent& event, HookShared& config, std::uint8_t mask) {
  HookOutcome out;
  const std::uint8_t held = current_modifiers(keys_, event.vk, event.down);
  // The side combinations come before dictation, so one that contains the dictation modifiers can
  // take over from it.
  if (const std::uint64_t toggle = config.toggle.load(kRelaxed); toggle != 0) {
    if (side_combination(held, modifiers_of(toggle), config.toggle_down, config, HotkeyEvent::Toggled, nullptr, out) ==
        SideStep::stop)
      return out;
  }
  if (const std::uint64_t prompt = config.prompt.load(kRelaxed); prompt != 0) {
    static constexpr HotkeyEvent kPromptReleased = HotkeyEvent::PromptReleased;
    if (side_combination(held, modifiers_of(prompt), config.prompt_down, config, HotkeyEvent::PromptPressed,
                         &kPromptReleased, out) == SideStep::stop)
      return out;
  }
  if (event.down && !is_modifier_key(event.vk)) {
    if (swap(config.combo_down, false)) {
      out.emit(HotkeyEvent::Aborted);
      // Returns at once because the modifiers are still held: the check below would set the latch
      // again and report Pressed for this same event.
      return out;
    }
  }
  if (all_set(held, mask)) {
    if (!swap(config.combo_down, true)) {
      out.emit(HotkeyEvent::Pressed);
      out.tap = mask_tap(mask, config.mask_start_menu.load(kRelaxed));
    }
  } else if (swap(config.combo_down, false)) {
    out.emit(HotkeyEvent::Released);
  }
  return out;
}

}  // namespace zarvo::hotkey
