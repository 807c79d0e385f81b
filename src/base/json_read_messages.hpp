#pragma once
// How the reader words what it found where the field wanted something else:
// the value at hand ("string \"a\\n\"", "integer `5`", "map") and an
// unknown word with the words a field takes. The stored files' users and the
// pages see these texts, so their form stays as it is.

#include <span>
#include <string>
#include <string_view>

#include "base/json_tokens.hpp"

namespace zarvo::json {

// The value a token begins, as an "invalid type" message names it.
std::string unexpected_text(const Token& token);

// "unknown variant `word`, expected `a` or `b`" (or "one of …" for more).
std::string unknown_variant(std::string_view word, std::span<const std::string_view> words);

}  // namespace zarvo::json
