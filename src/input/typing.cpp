#include "input/typing.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "input/send_input.hpp"

namespace zarvo::input {

Result<void> type_text(platform::KeyInputSender& keys, std::string_view text) {
  const std::u16string units = text::to_utf16(text);
  std::vector<platform::KeyInput> batch;
  for (std::size_t start = 0; start < units.size(); start += kTypingUnitsPerBatch) {
    batch.clear();
    const std::size_t end = std::min(units.size(), start + kTypingUnitsPerBatch);
    for (std::size_t i = start; i < end; ++i) {
      batch.push_back(platform::unicode_down(units[i]));
      batch.push_back(platform::unicode_up(units[i]));
    }
    if (auto sent = send_inputs(keys, batch); !sent) return sent;
  }
  return {};
}

}  // namespace zarvo::input
