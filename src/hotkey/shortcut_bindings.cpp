#include "hotkey/shortcut_bindings.hpp"

#include "hotkey/desktop_key_names.hpp"

namespace zarvo::hotkey {
namespace {

platform::ShortcutBinding binding(std::string_view id, std::string_view description, const core::Hotkey& hotkey) {
  return {std::string(id), std::string(description), portal_trigger(hotkey)};
}

// The latch keeps a held shortcut from being reported twice, as the
// keyboard hook's latches do for auto-repeat.
bool latch_changed(std::atomic<bool>& latch, bool active) { return latch.exchange(active) != active; }

}  // namespace

std::vector<platform::ShortcutBinding> shortcut_bindings(const HookCombinations& combinations) {
  // The descriptions are the settings' own names of the three keys.
  std::vector<platform::ShortcutBinding> bindings{binding(kDictationShortcut, "Diktat", combinations.dictation)};
  if (combinations.toggle) bindings.push_back(binding(kToggleShortcut, "Umschalten", *combinations.toggle));
  if (combinations.prompt) bindings.push_back(binding(kEditShortcut, "Bearbeiten", *combinations.prompt));
  return bindings;
}

std::optional<HotkeyEvent> shortcut_event(HookShared& config, std::string_view id, bool active) {
  if (id == kDictationShortcut) {
    if (!latch_changed(config.combo_down, active)) return std::nullopt;
    return active ? HotkeyEvent::Pressed : HotkeyEvent::Released;
  }
  if (id == kToggleShortcut) {
    if (!latch_changed(config.toggle_down, active) || !active) return std::nullopt;
    return HotkeyEvent::Toggled;
  }
  if (id == kEditShortcut) {
    if (!latch_changed(config.prompt_down, active)) return std::nullopt;
    return active ? HotkeyEvent::PromptPressed : HotkeyEvent::PromptReleased;
  }
  return std::nullopt;
}

}  // namespace zarvo::hotkey
