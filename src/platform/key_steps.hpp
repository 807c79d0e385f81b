#pragma once
// A batch of key inputs as a sender works through it: runs of virtual keys
// pressed or released, and runs of characters typed, with the UTF-16 units
// of the characters joined (a surrogate pair may span two batches).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/key_input.hpp"

namespace zarvo::platform {

struct KeyStep {
  std::vector<KeyInput> keys;  // virtual keys in order; or else
  std::u32string characters;   // characters to type
  std::size_t end = 0;         // inputs up to here are done with the step
};

// A high surrogate at the end of the batch waits in `pending_high` for the
// next one; a lone low surrogate becomes U+FFFD.
std::vector<KeyStep> key_steps(std::span<const KeyInput> inputs, std::optional<char16_t>& pending_high);

}  // namespace zarvo::platform
