#pragma once
// Shortcuts of the desktop's own settings that run a command (GNOME's
// custom shortcuts): where the desktop gives no program its keys, the
// program enters its remote-control commands there for the user, shows
// them and takes them out again. Only the entries the program made are
// touched; the user's own stay as they are.

#include <string>
#include <vector>

#include "base/result.hpp"

namespace zarvo::platform {

struct ShortcutCommand {
  std::string name;     // what the desktop's settings list
  std::string command;  // the command line the desktop runs on the press
  std::string binding;  // the keys in the desktop's notation ("<Control><Alt>d")

  bool operator==(const ShortcutCommand&) const = default;
};

class ShortcutCommands {
 public:
  virtual ~ShortcutCommands() = default;
  // Whether this desktop keeps such shortcuts at all.
  virtual bool available() const = 0;
  // The program's entries, in order; empty when none are there.
  virtual std::vector<ShortcutCommand> entered() const = 0;
  // Replaces the program's entries with these.
  virtual Result<void> enter(const std::vector<ShortcutCommand>& commands) = 0;
  // Takes the program's entries out.
  virtual Result<void> remove() = 0;
};

}  // namespace zarvo::platform
