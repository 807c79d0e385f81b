/*
 * Builds quoted JSON strings by escaping quotes, backslashes and bytes below 0x20; other bytes,
 * UTF-8 sequences included, pass through unchanged.
 */
#include "speech/json_text.hpp"

#include <cstdio>

namespace zarvo::speech {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_optional_string(const std::optional<std::string>& text) {
  return text ? json_string(*text) : "null";
}

}  // namespace zarvo::speech
