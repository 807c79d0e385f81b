/*
 * Holds the process-wide hook configuration and converts between the settings' combinations and
 * its packed atomic fields. set_up publishes the instance, and current returns null until then.
 * store_combinations and load_combinations are the two directions of the conversion.
 */
#include "hotkey/hook_shared.hpp"

#include "hotkey/shortcut_bindings.hpp"

namespace zarvo::hotkey {
namespace {

std::atomic<HookShared*> g_current{nullptr};

std::uint64_t packed_or_none(const std::optional<core::Hotkey>& hotkey) {
  return hotkey ? core::pack_hotkey(*hotkey) : 0;
}

std::optional<core::Hotkey> unpacked(std::uint64_t packed) {
  if (packed == 0) return std::nullopt;
  return core::Hotkey{static_cast<std::uint32_t>(packed & 0xFFFFFFFF),
                      static_cast<std::uint8_t>((packed >> 32) & 0xFF)};
}

}  // namespace

HookShared* HookShared::current() { return g_current.load(std::memory_order_acquire); }

HookShared& HookShared::set_up() {
  static HookShared instance;
  // The release store pairs with the acquire load in current, so a thread that sees the pointer
  // also sees the constructed object. Repeated calls store the same address.
  g_current.store(&instance, std::memory_order_release);
  return instance;
}

bool store_combinations(HookShared& shared, const HookCombinations& combinations) {
  constexpr auto relaxed = std::memory_order_relaxed;
  // Swallowing needs a main key. The wish itself is kept in mask_start_menu, from which
  // load_combinations reads it back even for a modifiers-only combination.
  const bool suppress = combinations.suppress_original && combinations.dictation.key != 0;
  shared.combo.store(core::pack_hotkey(combinations.dictation), relaxed);
  shared.toggle.store(packed_or_none(combinations.toggle), relaxed);
  shared.prompt.store(packed_or_none(combinations.prompt), relaxed);
  shared.suppress.store(suppress, relaxed);
  shared.mask_start_menu.store(combinations.suppress_original, relaxed);
  // A latch left set by the old combination would make the first press of the new one look like
  // auto-repeat.
  shared.combo_down.store(false, relaxed);
  shared.toggle_down.store(false, relaxed);
  shared.prompt_down.store(false, relaxed);
  if (const auto shortcuts = shared.desktop_shortcuts.load()) shortcuts->rebind(shortcut_bindings(combinations));
  return suppress;
}

HookCombinations load_combinations(const HookShared& shared) {
  constexpr auto relaxed = std::memory_order_relaxed;
  return {unpacked(shared.combo.load(relaxed)).value_or(core::Hotkey{}), unpacked(shared.toggle.load(relaxed)),
          unpacked(shared.prompt.load(relaxed)), shared.mask_start_menu.load(relaxed)};
}

}  // namespace zarvo::hotkey
