#pragma once
// The two commands of the hotkey settings page: what a combination text will
// mean, and the pass-through mode while the user records a new combination.

#include <optional>
#include <string>
#include <string_view>

#include "core/config/settings.hpp"
#include "hotkey/hook_shared.hpp"
#include "hotkey/hook_status.hpp"
#include "platform/key_way.hpp"

namespace zarvo::commands {

struct HotkeyValidation {
  bool valid = false;
  std::optional<std::string> normalized;
  std::optional<std::string> error;
  std::optional<std::string> warning;
  bool operator==(const HotkeyValidation&) const = default;
};

HotkeyValidation validate_hotkey(std::string_view combo);
// JSON reply with the keys valid, normalized, error, warning in this order.
std::string hotkey_validation_json(const HotkeyValidation& validation);

// The key tab's question how the keys reach the program: {"way": "x11" |
// "portal" | "fernbedienung", "portalRefusal": why the desktop's shortcuts
// were given up, or null, "swayLines": the remote control's lines for
// sway's config, built from the combinations of `settings`,
// "desktopCommands": the toggle and edit commands for a desktop's own
// shortcut settings, which report the press alone}. `program` is the
// command word that reaches this program (hotkey::remote_control_program).
// "keyboardConsent": what to allow in the desktop's dialog where the text
// goes out through its remote-control portal (`portal_keyboard`), or null.
std::string hotkey_way_json(const platform::KeyWayState& way, const core::Settings& settings, std::string_view program,
                            bool portal_keyboard = false);

// `shared` is null while the hook configuration is not set up.
void capture_hotkey(bool active, hotkey::HookStatus& status, hotkey::HookShared* shared);

}  // namespace zarvo::commands
