#pragma once
// Naming a syntax error: the parser only says that the text went wrong, so
// the fault is found again from the end of the last good token and what
// was expected there, with the message and the place a reader reports.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::json {

struct SyntaxError {
  std::string message;
  std::size_t index = 0;
  char trailing_comma_in = 0;
  std::optional<std::size_t> element_start{};
};

// What the parser expects next, kept in step with the events so that a
// syntax error names what was expected where the text went wrong.
enum class Expect : std::uint8_t {
  value,
  value_or_array_end,
  value_after_comma,
  key_or_object_end,
  key_after_comma,
  colon,
  comma_or_object_end,
  comma_or_array_end,
  end,
};

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Walks from the end of the last good token over the punctuation the parser
// accepted and names the first thing it could not.
SyntaxError classify_syntax_error(std::string_view text, std::size_t i, Expect expect);

}  // namespace zarvo::json
