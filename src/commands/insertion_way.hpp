#pragma once
// The settings page's question what this session's desktop lets the program
// do: paste, know the target window, and the edit key.

#include <string>

#include "platform/insertion_abilities.hpp"

namespace zarvo::commands {

// {"paste": whether a text can go in through the clipboard, "hint": why
// every text is typed instead (a German sentence) or null, "target":
// whether the window in front is known, "targetHint", "edit": whether the
// edit key works, "editHint": each hint null where the feature works}. The
// stored method stays as the user chose it: on a desktop that lets the
// program own the clipboard it works again.
std::string insertion_way_json(const platform::InsertionAbilities& abilities);

}  // namespace zarvo::commands
