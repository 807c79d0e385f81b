#pragma once
// What the session's desktop lets the insertion do besides typing: own the
// clipboard (a paste, and the copy of a selection for the edit key) and name
// the window in front (where a text goes, and whether it is a terminal). An
// X display offers both; a Wayland compositor what its protocols give.

namespace zarvo::platform {

struct InsertionAbilities {
  bool paste = true;
  bool window_list = true;

  // The edit key copies the selection with Ctrl+C: it needs the clipboard,
  // and it must know the window is no terminal, where Ctrl+C would stop the
  // running program.
  bool edit() const { return paste && window_list; }
};

}  // namespace zarvo::platform
