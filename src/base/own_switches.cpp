/*
 * Sets environment variables that are still unset and records their names in one process-wide
 * list, so that a copy of the environment can be built without them. The setter and the name
 * getter share a mutex; the filter takes a copy of the names and walks environ after that lock is
 * released.
 */
#include "base/own_switches.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

extern char** environ;

namespace zarvo {
namespace {

struct OwnSwitches {
  std::mutex mutex;
  std::vector<std::string> names;
};

OwnSwitches& own_switches() {
  static OwnSwitches switches;
  return switches;
}

}  // namespace

void set_own_switch(const char* name, const char* value) {
  auto& switches = own_switches();
  const std::scoped_lock lock(switches.mutex);
  // An empty value counts as set too, so such a name is neither changed nor recorded.
  if (std::getenv(name) != nullptr) return;
  ::setenv(name, value, 0);
  switches.names.emplace_back(name);
}

std::vector<std::string> own_switch_names() {
  auto& switches = own_switches();
  const std::scoped_lock lock(switches.mutex);
  return switches.names;
}

std::vector<std::string> environment_without_own_switches() {
  const auto names = own_switch_names();
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Without a '=' find gives npos, and the whole entry is compared as the name.
    const std::string_view name = text.substr(0, text.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) entries.emplace_back(text);
  }
  return entries;
}

}  // namespace zarvo
