/*
 * Cuts a batch of key inputs before the first character the current layout lacks and passes on
 * what stands ahead of it. One pass under the mutex joins surrogate halves and looks up each
 * character's keysym in the group now in force; inputs not marked as Unicode pass unchecked. The
 * mutex is free again before the wrapped sender runs.
 */
#include "platform/x11/layout_checked_key_input.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/keysyms.hpp"
#include "platform/x11/x11_key_layout.hpp"

namespace zarvo::platform {

std::size_t LayoutCheckedKeyInput::carried(std::span<const KeyInput> inputs) {
  std::lock_guard lock(mutex_);
  // Read anew each time: the user may switch layouts between dictations.
  const auto layout = X11KeyLayout::read(display_.get());
  const auto locks = read_locks(display_.get());
  // Without a readable layout nothing can be ruled out, so the whole batch counts as typable.
  if (!layout || !locks) return inputs.size();
  char16_t high = 0;
  std::size_t high_at = 0;  // where the pending pair's first half went down
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!inputs[i].unicode) continue;
    const auto unit = static_cast<char16_t>(inputs[i].virtual_key);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (!inputs[i].key_up) high = unit, high_at = i;
      continue;
    }
    // The halves 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    const char32_t code_point = unit >= 0xDC00 && unit <= 0xDFFF && high != 0
                                    ? 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00)
                                    : unit;
    if (!layout->find(keysym_for_character(code_point), locks->group)) {
      log::warn(kSendInputLogTarget, "Zeichen fehlt im Tastaturlayout, der Desktop tippt es nicht",
                {{"zeichen", static_cast<std::uint32_t>(code_point)}});
      // The pair's first half belongs to the refused character.
      return unit >= 0xDC00 && unit <= 0xDFFF && high != 0 ? high_at : i;
    }
  }
  return inputs.size();
}

std::size_t LayoutCheckedKeyInput::send(std::span<const KeyInput> inputs) {
  const std::size_t typable = carried(inputs);
  if (typable == 0) return 0;
  // A prefix keeps the positions, so the wrapped sender's count also holds for `inputs`.
  return keys_->send(inputs.first(typable));
}

}  // namespace zarvo::platform
