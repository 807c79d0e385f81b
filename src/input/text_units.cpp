/*
 * Measures, compares and converts UTF-8 text. Apart from the ASCII comparison, which works on the
 * bytes directly, the functions go through an ICU string, so malformed UTF-8 turns into U+FFFD on
 * the way.
 */
#include "input/text_units.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace zarvo::input {
namespace {

// ICU lengths are 32-bit signed, so the text must be no longer than INT32_MAX bytes.
icu::UnicodeString unicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::uint64_t count_chars(std::string_view utf8_text) {
  // A surrogate pair counts once: "a" followed by an emoji outside the BMP is three UTF-16 units
  // but two characters.
  return static_cast<std::uint64_t>(unicode(utf8_text).countChar32());
}

bool is_blank(std::string_view utf8_text) {
  const auto text = unicode(utf8_text);
  // Steps by whole code points, so char32At never starts in the middle of a pair.
  for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    if (!u_isUWhiteSpace(text.char32At(i))) return false;
  return true;
}

std::u16string to_utf16(std::string_view utf8_text) {
  const auto text = unicode(utf8_text);
  return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

std::string from_utf16(std::u16string_view utf16) {
  // ICU's UTF-8 conversion replaces unpaired surrogates with U+FFFD.
  return utf8(icu::UnicodeString(utf16.data(), static_cast<std::int32_t>(utf16.size())));
}

std::string to_lower(std::string_view utf8_text) { return utf8(unicode(utf8_text).toLower()); }

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace zarvo::input
