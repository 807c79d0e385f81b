#pragma once
// The configuration the keyboard hook reads on every key event. It is set up
// once, when the hook thread starts; before that nothing may write to it.
// Each field is written with one relaxed store and read without a lock, so
// the hook sees every field either old or new (possibly a mix for one event).

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/config/hotkey.hpp"
#include "platform/global_shortcuts.hpp"

namespace zarvo::hotkey {

struct HookShared {
  std::atomic<std::uint64_t> combo{0};   // packed dictation combination
  std::atomic<std::uint64_t> toggle{0};  // packed, 0 = none
  std::atomic<std::uint64_t> prompt{0};  // packed edit combination, 0 = none
  std::atomic<bool> suppress{false};
  std::atomic<bool> mask_start_menu{false};
  // Remember a held combination so that auto-repeat reports it once.
  std::atomic<bool> combo_down{false};
  std::atomic<bool> toggle_down{false};
  std::atomic<bool> prompt_down{false};
  // Set when the desktop binds the keys (the portal) instead of a hook that
  // reads the fields above on each key event: a rewrite binds anew there.
  std::atomic<std::shared_ptr<platform::GlobalShortcuts>> desktop_shortcuts;

  // The process-wide instance, or nullptr before the one-time set-up.
  static HookShared* current();
  // The one-time set-up; later calls return the same instance.
  static HookShared& set_up();
};

// What a settings record asks of the hook, computed the same way at start
// and on every settings change.
struct HookCombinations {
  core::Hotkey dictation;
  std::optional<core::Hotkey> toggle;
  std::optional<core::Hotkey> prompt;
  bool suppress_original = false;
};

// Rewrites the combinations and flags field by field, then clears the three
// latches and binds the desktop's shortcuts anew. Returns the suppress flag
// as written.
bool store_combinations(HookShared& shared, const HookCombinations& combinations);
// What the fields hold now.
HookCombinations load_combinations(const HookShared& shared);

}  // namespace zarvo::hotkey
