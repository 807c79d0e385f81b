/*
 * Both encoders walk the text byte by byte, copy what their own rule lets through and hand the
 * rest to one shared escape writer. A multi-byte UTF-8 character therefore becomes several
 * escapes.
 */
#include "base/url_encoding.hpp"

namespace zarvo {
namespace {

// Plain ASCII ranges give the same answer in every locale, and no byte from 0x80 up matches.
bool is_alphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void append_escaped(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  // High half first: '/' is 0x2F and gives %2F. An unsigned byte keeps both indexes within 0 to
  // 15.
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

}  // namespace

std::string percent_encode(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (is_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

std::string form_url_encode(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (is_alphanumeric(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

}  // namespace zarvo
