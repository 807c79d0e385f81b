/*
 * Steps through UTF-8 with ICU's macros and builds trimming, repair and filtering on those steps.
 * Two helpers decode one code point forward or backward and give -1 for ill-formed bytes, which
 * counts as neither white space nor alphanumeric. Trimming returns views into the caller's bytes,
 * so they must not outlive that text. Counting only looks for bytes that start a character, and
 * case mapping goes through an ICU string.
 */
#include "base/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace zarvo::text {
namespace {

// Decodes the code point at `index` and advances it; -1 for ill-formed input.
int32_t next_code_point(std::string_view text, int32_t& index) {
  UChar32 c = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // The macro moves index past at least one byte even on ill-formed input, so loops built on it
  // end. For C3 A9 at index 0 it yields 0xE9 and leaves index at 2.
  U8_NEXT(bytes, index, length, c);
  return c;
}

// Decodes the code point that ends at `end` and moves `end` before it.
int32_t previous_code_point(std::string_view text, int32_t& end) {
  UChar32 c = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // The macro reads the byte before end at once, so end must be above 0 on entry; the 0 passed
  // here is the bound it may not step below.
  U8_PREV(bytes, 0, end, c);
  return c;
}

// Visits every scalar with its bytes; an ill-formed sequence comes as -1.
template <class Visit>
void for_each_scalar(std::string_view text, Visit visit) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    const int32_t c = next_code_point(text, offset);
    visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
}

// The sign is tested first because -1 cast to char32_t becomes 0xFFFFFFFF, which is no code point.
bool is_white_space_at(int32_t c) { return c >= 0 && is_white_space(static_cast<char32_t>(c)); }

std::string_view trim_start(std::string_view text) {
  int32_t begin = 0;
  const auto size = static_cast<int32_t>(text.size());
  while (begin < size) {
    // A copy is advanced, so begin still points at the first character to keep when the loop
    // breaks.
    int32_t next = begin;
    const int32_t c = next_code_point(text, next);
    if (!is_white_space_at(c)) break;
    begin = next;
  }
  return text.substr(static_cast<std::size_t>(begin));
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool is_white_space(char32_t code_point) { return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0; }

bool is_number(char32_t code_point) {
  const auto type = u_charType(static_cast<UChar32>(code_point));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ALPHABETIC) || is_number(code_point);
}

std::string_view trim_end(std::string_view text) {
  auto end = static_cast<int32_t>(text.size());
  while (end > 0) {
    int32_t previous = end;
    const int32_t c = previous_code_point(text, previous);
    if (!is_white_space_at(c)) break;
    end = previous;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::string to_lowercase(std::string_view text) {
  auto wide = unicode(text);
  // The root locale keeps the result independent of the user's language; Turkish rules, for one,
  // would turn "I" into a dotless i.
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!is_continuation_byte(c)) ++count;
  return count;
}

std::size_t prefix_bytes(std::string_view text, std::size_t chars) {
  std::size_t counted = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation_byte(text[i])) continue;
    // Tested before counting, so i is the start of the first character after the prefix. With
    // bytes 61 C3 A9 62 and chars = 2, characters start at 0, 1 and 3, and 3 is returned.
    if (counted == chars) return i;
    ++counted;
  }
  return text.size();
}

CodePoint code_point_at(std::string_view text, std::size_t at) {
  auto index = static_cast<int32_t>(at);
  const int32_t c = next_code_point(text, index);
  return {static_cast<char32_t>(c), static_cast<std::size_t>(index) - at};
}

CodePoint code_point_before(std::string_view text, std::size_t end) {
  auto index = static_cast<int32_t>(end);
  const int32_t c = previous_code_point(text, index);
  return {static_cast<char32_t>(c), end - static_cast<std::size_t>(index)};
}

std::u16string to_utf16(std::string_view text) {
  const auto wide = unicode(text);
  // The length is passed along because the ICU buffer need not end in NUL. It counts code units,
  // two for a scalar above U+FFFF.
  return std::u16string(wide.getBuffer(), static_cast<std::size_t>(wide.length()));
}

bool is_valid_utf8(std::string_view bytes) {
  int32_t index = 0;
  const auto size = static_cast<int32_t>(bytes.size());
  while (index < size)
    if (next_code_point(bytes, index) < 0) return false;
  return true;
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  // Valid runs are copied whole: text from outside is nearly always valid,
  // and a copy per character made reading logs slow.
  std::size_t run = 0;
  // run is the first byte not copied yet. For 41 FF 42 the visit at offset 1 appends "A" and the
  // replacement, then sets run to 2; the append after the loop adds "B".
  for_each_scalar(bytes, [&](int32_t c, std::string_view piece) {
    if (c >= 0) return;
    const auto at = static_cast<std::size_t>(piece.data() - bytes.data());
    out.append(bytes.substr(run, at - run));
    out += kReplacement;
    run = at + piece.size();
  });
  out.append(bytes.substr(run));
  return out;
}

std::string squeeze_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for_each_scalar(text, [&](int32_t c, std::string_view piece) {
    if (is_white_space_at(c)) {
      // The blank is only noted here and written before the next visible piece, so white space at
      // the end leaves nothing. While out is empty nothing is noted, which drops white space at
      // the start.
      pending_blank = !out.empty();
      return;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    out += piece;
  });
  return out;
}

std::string alphanumeric_key(std::string_view text) {
  std::string key;
  for_each_scalar(text, [&](int32_t c, std::string_view piece) {
    // Lower-casing piece by piece hides the neighbours from ICU, so a capital sigma at the end of
    // a word becomes the ordinary small sigma, not the final form.
    if (c >= 0 && is_alphanumeric(static_cast<char32_t>(c))) key += to_lowercase(piece);
  });
  return key;
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// Without a NUL, find gives npos and substr cuts that to the whole view.
std::string_view up_to_nul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace zarvo::text
