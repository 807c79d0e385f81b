#pragma once
// GNOME's custom shortcuts (the settings daemon's media keys, through
// GSettings): each entry is a relocatable settings object under the list
// `custom-keybindings`; the program's entries have paths of their own, so
// the user's shortcuts are never touched.

#include "platform/shortcut_commands.hpp"

namespace zarvo::platform {

class GnomeShortcutCommands final : public ShortcutCommands {
 public:
  bool available() const override;
  std::vector<ShortcutCommand> entered() const override;
  Result<void> enter(const std::vector<ShortcutCommand>& commands) override;
  Result<void> remove() override;
};

}  // namespace zarvo::platform
