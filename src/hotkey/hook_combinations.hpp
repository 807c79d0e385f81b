#pragma once
// The three combinations of the hotkey settings, parsed exactly as the
// keyboard hook takes them: the dictation and toggle texts as stored, the
// edit combination trimmed (blank = none).

#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "hotkey/hook_shared.hpp"

namespace zarvo::hotkey {

// The first text that does not parse fails with its hotkey_invalid error.
Result<HookCombinations> hook_combinations(const core::HotkeySettings& settings);

}  // namespace zarvo::hotkey
