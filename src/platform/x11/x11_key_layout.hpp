#pragma once
// Where a keysym sits on the keyboard as XKB describes it right now: which
// key, in which group, and which modifiers select its level. The lock state
// (group, Caps Lock, Num Lock, Shift Lock) decides what a key types, so a
// synthetic key is sent with that state set explicitly and put back after.

#include <X11/XKBlib.h>

#include <functional>
#include <optional>

namespace zarvo::platform {

// One key press that types a given keysym.
struct KeyStroke {
  KeyCode code = 0;
  int group = 0;
  // The real modifiers that must be on (and no other of the key's type).
  unsigned mods = 0;
};

// The keyboard's group and modifier state beyond the keys held down.
struct KeyboardLocks {
  unsigned locked_mods = 0;
  unsigned latched_mods = 0;
  int locked_group = 0;
  int latched_group = 0;
  int base_group = 0;
  int group = 0;  // effective
};

std::optional<KeyboardLocks> read_locks(Display* display);
// Latches off, the group locked to `group`, exactly `mods` locked.
void set_locks(Display* display, const KeyboardLocks& now, int group, unsigned mods);
// The state read before, latches included.
void put_back_locks(Display* display, const KeyboardLocks& saved);

class X11KeyLayout {
 public:
  // Absent when the server has no XKB map to give.
  static std::optional<X11KeyLayout> read(Display* display);
  X11KeyLayout(X11KeyLayout&& other) noexcept : map_(other.map_) { other.map_ = nullptr; }
  X11KeyLayout& operator=(X11KeyLayout&&) = delete;
  ~X11KeyLayout();

  // The cheapest press that gives `keysym`: in the active group if it can,
  // with the fewest modifiers, Caps Lock last. Presses `skip` names are left
  // out.
  std::optional<KeyStroke> find(KeySym keysym, int active_group,
                                const std::function<bool(const KeyStroke&)>& skip = {}) const;
  // Whether the key gives `keysym` in some group and level.
  bool carries(KeyCode code, KeySym keysym) const;
  // The group a key resolves `group` to, by its own rule for groups it lacks.
  int group_of_key(KeyCode code, int group) const;

 private:
  explicit X11KeyLayout(XkbDescPtr map) : map_(map) {}
  XkbDescPtr map_;
};

}  // namespace zarvo::platform
