#pragma once
// The key tab's button for desktops whose own shortcuts run commands
// (GNOME before 48): the toggle and edit commands of the remote control as
// the desktop's custom shortcuts, entered, shown and taken out again.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "platform/shortcut_commands.hpp"

namespace zarvo::commands {

// The settings' toggle and edit keys (the edit key when it is set) with the
// remote control's commands of `program`. The desktop binds keys, not sets
// of modifiers: a combination without a main key is proposed as
// Ctrl+Alt+D for the toggle and Ctrl+Alt+E for the edit key.
std::vector<platform::ShortcutCommand> remote_shortcut_commands(const core::HotkeySettings& keys,
                                                                std::string_view program);

// {"available": whether the desktop keeps such shortcuts, "entered": [{"name",
// "command", "binding"}, ...] the program's entries there}.
std::string desktop_shortcuts_json(const platform::ShortcutCommands& shortcuts);

// Enters the commands (`enter`) or takes them out; the reply as above.
Result<std::string> set_desktop_shortcuts(platform::ShortcutCommands& shortcuts, bool enter,
                                          const core::HotkeySettings& keys, std::string_view program);

}  // namespace zarvo::commands
