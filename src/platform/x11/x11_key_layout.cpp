/*
 * Searches a keyboard map fetched from the X server for the press that yields a keysym, and reads,
 * sets and restores the XKB lock state such a press depends on. An X11KeyLayout is a snapshot that
 * owns its map until it is destroyed, so a changed layout shows up only in a new read(). The lock
 * functions build on one another: set_locks() works from what read_locks() returned, with the
 * group and modifiers of a KeyStroke, and put_back_locks() needs that same earlier reading.
 */
#include "platform/x11/x11_key_layout.hpp"

#include <X11/X.h>

#include <bit>

namespace zarvo::platform {
namespace {

constexpr unsigned kAllMods = 0xFF;

// Fewer modifiers first; Caps Lock last, since programs may fold case on it.
int mods_cost(unsigned mods) { return std::popcount(mods) * 2 + ((mods & LockMask) != 0 ? 1 : 0); }

// The modifiers that pick `level` in `type`; absent when no combination does.
std::optional<unsigned> mods_for_level(const XkbKeyTypeRec& type, int level) {
  std::optional<unsigned> best;
  bool zero_taken = false;
  for (int i = 0; i < type.map_count; ++i) {
    const XkbKTMapEntryRec& entry = type.map[i];
    if (!entry.active) continue;
    // An active entry without modifiers claims the bare press for its own level, so level 0 then
    // needs an entry that names it.
    if (entry.mods.mask == 0) zero_taken = true;
    if (entry.level != level) continue;
    // Shift alone costs 2 and Caps Lock alone 3, so a level that either one reaches gets Shift. On
    // a tie the earlier entry stays.
    if (!best || mods_cost(entry.mods.mask) < mods_cost(*best)) best = entry.mods.mask;
  }
  // Without a matching entry a key is at its first level.
  if (level == 0 && !zero_taken) return 0u;
  return best;
}

}  // namespace

std::optional<KeyboardLocks> read_locks(Display* display) {
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
  return KeyboardLocks{state.locked_mods,   state.latched_mods, state.locked_group,
                       state.latched_group, state.base_group,   state.group};
}

void set_locks(Display* display, const KeyboardLocks& now, int group, unsigned mods) {
  if (now.latched_mods != 0) XkbLatchModifiers(display, XkbUseCoreKbd, kAllMods, 0);
  if (now.latched_group != 0) XkbLatchGroup(display, XkbUseCoreKbd, 0);
  // The mask covers all eight real modifiers, so those missing from `mods` are unlocked too.
  if (now.locked_mods != mods) XkbLockModifiers(display, XkbUseCoreKbd, kAllMods, mods);
  // The effective group adds the base group to the locked one, so the base is taken off: group 2
  // over a base of 1 locks group 1.
  if (now.group != group) XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group - now.base_group));
}

void put_back_locks(Display* display, const KeyboardLocks& saved) {
  XkbLockModifiers(display, XkbUseCoreKbd, kAllMods, saved.locked_mods);
  XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(saved.locked_group));
  if (saved.latched_mods != 0) XkbLatchModifiers(display, XkbUseCoreKbd, kAllMods, saved.latched_mods);
  if (saved.latched_group != 0) XkbLatchGroup(display, XkbUseCoreKbd, static_cast<unsigned>(saved.latched_group));
}

std::optional<X11KeyLayout> X11KeyLayout::read(Display* display) {
  XkbDescPtr map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (map == nullptr) return std::nullopt;
  return X11KeyLayout(map);
}

X11KeyLayout::~X11KeyLayout() {
  // A moved-from layout holds null and has nothing to free.
  if (map_ != nullptr) XkbFreeKeyboard(map_, 0, True);
}

bool X11KeyLayout::carries(KeyCode code, KeySym keysym) const {
  // The map's per-key tables must not be indexed with a code outside this range.
  if (code < map_->min_key_code || code > map_->max_key_code) return false;
  for (int group = 0; group < XkbKeyNumGroups(map_, code); ++group) {
    for (int level = 0; level < XkbKeyGroupWidth(map_, code, group); ++level)
      if (XkbKeySymEntry(map_, code, level, group) == keysym) return true;
  }
  return false;
}

// For a key with two groups, group 2 becomes 1 when clamped and 0 when wrapped. A key without
// groups gives 0.
int X11KeyLayout::group_of_key(KeyCode code, int group) const {
  const int groups = XkbKeyNumGroups(map_, code);
  if (groups <= 0 || group < groups) return groups <= 0 ? 0 : group;
  const unsigned char info = XkbKeyGroupInfo(map_, code);
  switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange: return groups - 1;
    case XkbRedirectIntoRange: {
      const int target = XkbOutOfRangeGroupNumber(info);
      return target < groups ? target : 0;
    }
    default: return group % groups;
  }
}

std::optional<KeyStroke> X11KeyLayout::find(KeySym keysym, int active_group,
                                            const std::function<bool(const KeyStroke&)>& skip) const {
  std::optional<KeyStroke> best;
  int best_cost = 0;
  // The counter is an int because a KeyCode would wrap at 255 and never pass a maximum of 255.
  for (int code = map_->min_key_code; code <= map_->max_key_code; ++code) {
    const auto key = static_cast<KeyCode>(code);
    const int active = group_of_key(key, active_group);
    for (int group = 0; group < XkbKeyNumGroups(map_, key); ++group) {
      const int width = XkbKeyGroupWidth(map_, key, group);
      for (int level = 0; level < width; ++level) {
        if (XkbKeySymEntry(map_, key, level, group) != keysym) continue;
        const auto mods = mods_for_level(*XkbKeyKeyType(map_, key, group), level);
        if (!mods) continue;
        // Eight modifiers cost at most 17, so the 100 outweighs them all: another group wins only
        // if the active one offers no usable press.
        const int cost = (group == active ? 0 : 100) + mods_cost(*mods);
        if (best && cost >= best_cost) continue;
        // Staying in the active group keeps the user's group when the key
        // resolves to it; otherwise the group itself is locked for the press.
        const KeyStroke stroke{key, group == active ? active_group : group, *mods};
        // A skipped press leaves `best` as it was, so a dearer one can still be chosen.
        if (skip && skip(stroke)) continue;
        best = stroke;
        best_cost = cost;
      }
    }
  }
  return best;
}

}  // namespace zarvo::platform
