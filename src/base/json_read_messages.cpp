/*
 * Builds the wording of read errors from a token or from the words a field accepts. Strings are
 * quoted with escapes, so control characters in the input cannot break up a message, while words
 * and numbers stand in backticks.
 */
#include "base/json_read_messages.hpp"

#include <cstdio>

#include "base/float_text.hpp"

namespace zarvo::json {
namespace {

// How a message quotes a string: in double quotes, with \" \\ \n \r \t \0
// escaped and other control characters as \u{..}.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // As a plain char, bytes from 0x80 up may be negative and would pass the test for control
    // characters below. Unsigned, they are copied as they are and UTF-8 text stays readable.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", byte);
          out += buffer;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

// Two words give "`a` or `b`", three give "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> words) {
  auto quoted = [](std::string_view w) { return "`" + std::string(w) + "`"; };
  if (words.empty()) return "there are no variants";
  if (words.size() == 1) return quoted(words[0]);
  if (words.size() == 2) return quoted(words[0]) + " or " + quoted(words[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? ", " : "") + quoted(words[i]);
  return out;
}

}  // namespace

std::string unexpected_text(const Token& t) {
  switch (t.kind) {
    case TokenKind::string: return "string " + debug_quoted(t.text);
    case TokenKind::boolean: return t.bool_value ? "boolean `true`" : "boolean `false`";
    case TokenKind::unsigned_number: return "integer `" + std::to_string(t.unsigned_value) + "`";
    case TokenKind::signed_number: return "integer `" + std::to_string(t.signed_value) + "`";
    case TokenKind::float_number: return "floating point `" + float_json_text(t.float_value) + "`";
    case TokenKind::null: return "null";
    case TokenKind::array_begin: return "sequence";
    case TokenKind::object_begin: return "map";
    // Covers the kinds that begin no value, such as keys and closing tokens.
    default: return "value";
  }
}

std::string unknown_variant(std::string_view word, std::span<const std::string_view> words) {
  return "unknown variant `" + std::string(word) + "`, expected " + one_of(words);
}

}  // namespace zarvo::json
