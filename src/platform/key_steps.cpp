/*
 * Groups key inputs into steps, starting a new one whenever the input changes between virtual keys
 * and characters, and joins surrogate pairs on the way.
 */
#include "platform/key_steps.hpp"

namespace zarvo::platform {
namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::vector<KeyStep> key_steps(std::span<const KeyInput> inputs, std::optional<char16_t>& pending_high) {
  std::vector<KeyStep> steps;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const KeyInput& input = inputs[i];
    // An empty `keys` marks a character step, even one that has no characters yet because its high
    // surrogate is still waiting.
    const bool joins = !steps.empty() && steps.back().keys.empty() == input.unicode;
    if (!joins) steps.emplace_back();
    KeyStep& step = steps.back();
    // Moves on for releases and waiting surrogates too, so these inputs count as done with the
    // step.
    step.end = i + 1;
    if (!input.unicode) {
      step.keys.push_back(input);
      continue;
    }
    if (input.key_up) continue;  // a character is pressed and released at once
    const auto unit = static_cast<char16_t>(input.virtual_key);
    if (is_high_surrogate(unit)) {
      pending_high = unit;
    } else if (is_low_surrogate(unit) && pending_high) {
      // For example, D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      step.characters.push_back(0x10000 + ((static_cast<char32_t>(*pending_high) - 0xD800) << 10) + (unit - 0xDC00));
      pending_high.reset();
    } else {
      step.characters.push_back(is_low_surrogate(unit) ? U'\uFFFD' : unit);
      pending_high.reset();
    }
  }
  return steps;
}

}  // namespace zarvo::platform
