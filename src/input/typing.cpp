/*
 * Turns a text into Unicode key events, a press and a release for each UTF-16 unit, and either
 * asks the sender whether it can type them or sends them in batches.
 */
#include "input/typing.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "input/send_input.hpp"

namespace zarvo::input {
namespace {

std::vector<platform::KeyInput> unicode_inputs(std::u16string_view units) {
  std::vector<platform::KeyInput> inputs;
  for (const char16_t unit : units) {
    inputs.push_back(platform::unicode_down(unit));
    inputs.push_back(platform::unicode_up(unit));
  }
  return inputs;
}

}  // namespace

bool can_type(platform::KeyInputSender& keys, std::string_view text) {
  const auto inputs = unicode_inputs(text::to_utf16(text));
  return keys.typable(inputs) == inputs.size();
}

Result<void> type_text(platform::KeyInputSender& keys, std::string_view text) {
  const std::u16string units = text::to_utf16(text);
  // 150 units go out as batches of 64, 64 and 22, which are 128, 128 and 44 events. An empty text
  // sends nothing and succeeds.
  for (std::size_t start = 0; start < units.size(); start += kTypingUnitsPerBatch) {
    const auto batch = unicode_inputs(std::u16string_view(units).substr(start, kTypingUnitsPerBatch));
    if (auto sent = send_inputs(keys, batch); !sent) return sent;
  }
  return {};
}

}  // namespace zarvo::input
