#pragma once
// Typing a text as Unicode key events, 64 UTF-16 units per batch.

#include <string_view>

#include "base/result.hpp"
#include "platform/key_input.hpp"

namespace zarvo::input {

inline constexpr std::size_t kTypingUnitsPerBatch = 64;

// A failed batch ends the typing; what went out before stays typed.
Result<void> type_text(platform::KeyInputSender& keys, std::string_view text);

// Whether `keys` can type every character of `text` (a desktop may type only
// what its keyboard layout carries).
bool can_type(platform::KeyInputSender& keys, std::string_view text);

}  // namespace zarvo::input
