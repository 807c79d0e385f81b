#pragma once
// Environment switches the program sets for the libraries it runs itself:
// the web engine reads them here and in the helper processes it starts,
// which inherit our environment. Programs started for the user or for a
// task (a browser for a link, an installer, a language-model tool) start
// with the environment the user gave us instead, so a browser opened from
// a page does not run with the switches meant for our pages.

#include <string>
#include <vector>

namespace zarvo {

// Sets `name` to `value` unless the user has set it already; the user's
// value then holds and, being the user's, is passed on to started programs.
// Call it before the library that reads it starts up, while few threads
// read the environment.
void set_own_switch(const char* name, const char* value);

// The names set through set_own_switch, for launchers that take removals.
std::vector<std::string> own_switch_names();

// Our environment as "NAME=value" texts, without the switches we set.
std::vector<std::string> environment_without_own_switches();

}  // namespace zarvo
