#pragma once
// The three combinations of the settings as shortcuts the desktop binds
// (the GlobalShortcuts portal), and what each shortcut's press and release
// mean: the same events the keyboard hook reports for the same keys.

#include <optional>
#include <string_view>
#include <vector>

#include "hotkey/hook_shared.hpp"
#include "hotkey/hotkey_event.hpp"
#include "platform/global_shortcuts.hpp"

namespace zarvo::hotkey {

// The ids, stable across runs: the desktop keeps the user's choice by them.
inline constexpr std::string_view kDictationShortcut = "diktat";
inline constexpr std::string_view kToggleShortcut = "umschalten";
inline constexpr std::string_view kEditShortcut = "bearbeiten";

// The dictation key always; the toggle and edit keys when they are set.
std::vector<platform::ShortcutBinding> shortcut_bindings(const HookCombinations& combinations);

// Which latch of `config` a shortcut holds and what its change reports;
// none when nothing is to be reported (a repeat, the toggle's release, an
// unknown id).
std::optional<HotkeyEvent> shortcut_event(HookShared& config, std::string_view id, bool active);

}  // namespace zarvo::hotkey
