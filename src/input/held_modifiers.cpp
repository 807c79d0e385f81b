/*
 * Asks which of the modifier keys are down right now and sends the key ups for exactly those in
 * one batch.
 */
#include "input/held_modifiers.hpp"

#include <array>
#include <vector>

#include "base/log.hpp"
#include "input/send_input.hpp"

namespace zarvo::input {
namespace {

constexpr std::array<std::uint16_t, 11> kModifierKeys{0x11, 0xA2, 0xA3, 0x12, 0xA4, 0xA5, 0x10, 0xA0, 0xA1, 0x5B, 0x5C};

}  // namespace

Result<void> release_held_modifiers(platform::ModifierState& held_keys, platform::KeyInputSender& keys) {
  std::vector<platform::KeyInput> ups;
  for (const auto vk : held_keys.held_of(kModifierKeys)) ups.push_back(platform::key_up(vk));
  // With nothing held this succeeds without a log line and without touching the sender.
  if (ups.empty()) return {};
  log::debug(kSendInputLogTarget, "Gehaltene Umschalttasten werden gelöst", {{"anzahl", ups.size()}});
  return send_inputs(keys, ups);
}

}  // namespace zarvo::input
