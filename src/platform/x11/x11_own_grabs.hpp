#pragma once
// The key combinations this program holds passive grabs on. The X server
// hands a synthetic key press that matches one of them to the grab, not to
// the focused window, so the typing must not press a key that way.

#include <X11/X.h>

#include <vector>

namespace zarvo::platform {

struct GrabbedKey {
  KeyCode code = 0;
  unsigned mods = 0;  // the exact modifier state the grab takes

  bool operator==(const GrabbedKey&) const = default;
};

void set_own_grabs(std::vector<GrabbedKey> keys);
bool is_own_grab(GrabbedKey key);

}  // namespace zarvo::platform
