#pragma once
// The settings page's question whether pasting works in this session.

#include <string>

namespace zarvo::commands {

// {"paste": whether a text can go in through the clipboard, "hint": why
// every text is typed instead (a German sentence), or null}. The stored
// method stays as the user chose it: on a desktop that lets the program own
// the clipboard it works again.
std::string insertion_way_json(bool paste_possible);

}  // namespace zarvo::commands
