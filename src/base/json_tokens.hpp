#pragma once
// The flat token stream under the strict JSON reader. Text input runs through
// nlohmann's SAX parser; each event becomes a token with its byte span in the
// text, so reading errors can name the place where the reader stopped. A
// syntax error becomes the last token, so errors that a reader finds earlier
// in the text win over it. A parsed value is walked into the same stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zarvo::json {

enum class TokenKind : std::uint8_t {
  object_begin,
  object_end,
  array_begin,
  array_end,
  key,
  string,
  boolean,
  null,
  unsigned_number,
  signed_number,
  float_number,
  syntax_error,
  end,  // after the complete value
};

struct Token {
  TokenKind kind = TokenKind::end;
  // Byte span in the text (text input only).
  std::size_t begin = 0;
  std::size_t end = 0;
  // Members of a container (parsed-value input only).
  std::size_t count = 0;
  // Key or string value (decoded), or the syntax error's message.
  std::string text;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  bool bool_value = false;
  // Syntax errors: bytes consumed when the error was found. A trailing comma
  // names its container ('[' or '{'), since skipping reports those
  // differently.
  std::size_t error_index = 0;
  char trailing_comma_in = 0;
  // A fault in an array element after a comma: where that element begins
  // (a record read from an array reports surplus elements before their
  // faults).
  std::optional<std::size_t> element_start{};
};

// `text` must be well-formed UTF-8.
std::vector<Token> tokenize_text(std::string_view text);
std::vector<Token> tokenize_value(const nlohmann::json& value);

// Where `index` (bytes consumed) lies: line from 1, column = bytes into the
// line up to and including the last consumed one.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
};
Position position_of(std::string_view text, std::size_t index);

inline bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
std::size_t skip_whitespace(std::string_view text, std::size_t index);

}  // namespace zarvo::json
