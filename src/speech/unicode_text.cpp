#include "speech/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace zarvo::speech::text {
namespace {

template <class Visit>
void for_each_scalar(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    visit(c, start, offset);
  }
}

bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

bool is_alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void append_scalar(std::string& out, UChar32 c) {
  char buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buffer), length, c);
  out.append(buffer, static_cast<std::size_t>(length));
}

// Full lower-case mapping of UTF-16 text, appended as UTF-8.
void append_lower(std::string& out, const UChar* source, std::int32_t length) {
  UChar lowered[64];
  UErrorCode status = U_ZERO_ERROR;
  std::u16string large;
  std::int32_t n = u_strToLower(lowered, 64, source, length, "", &status);
  const UChar* result = lowered;
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    large.resize(static_cast<std::size_t>(n));
    status = U_ZERO_ERROR;
    n = u_strToLower(large.data(), n, source, length, "", &status);
    result = large.data();
  }
  if (U_FAILURE(status)) return;
  std::int32_t i = 0;
  while (i < n) {
    UChar32 c = 0;
    U16_NEXT(result, i, n, c);
    append_scalar(out, c);
  }
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for_each_scalar(bytes, [&](UChar32 c, std::int32_t start, std::int32_t end) {
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
  });
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  bool valid = true;
  for_each_scalar(bytes, [&](UChar32 c, std::int32_t, std::int32_t) { valid = valid && c >= 0; });
  return valid;
}

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t keep = 0;
  for_each_scalar(text, [&](UChar32 c, std::int32_t, std::int32_t end) {
    if (!is_white_space(c)) keep = static_cast<std::size_t>(end);
  });
  return text.substr(0, keep);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = text.size();
  for_each_scalar(text, [&](UChar32 c, std::int32_t start, std::int32_t) {
    if (first == text.size() && !is_white_space(c)) first = static_cast<std::size_t>(start);
  });
  return trim_end_white_space(text.substr(first));
}

std::string squeeze_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for_each_scalar(text, [&](UChar32 c, std::int32_t start, std::int32_t end) {
    if (is_white_space(c)) {
      pending_blank = !out.empty();
      return;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  });
  return out;
}

std::string alphanumeric_key(std::string_view text) {
  std::string key;
  for_each_scalar(text, [&](UChar32 c, std::int32_t, std::int32_t) {
    if (c < 0 || !is_alphanumeric(c)) return;
    UChar units[2];
    std::int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, c);
    append_lower(key, units, length);
  });
  return key;
}

std::string to_lower(std::string_view text) {
  std::u16string units;
  for_each_scalar(text, [&](UChar32 c, std::int32_t, std::int32_t) {
    UChar pair[2];
    std::int32_t length = 0;
    U16_APPEND_UNSAFE(pair, length, c < 0 ? 0xFFFD : c);
    units.append(pair, pair + length);
  });
  std::string out;
  append_lower(out, units.data(), static_cast<std::int32_t>(units.size()));
  return out;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for_each_scalar(text, [&](UChar32, std::int32_t, std::int32_t) { ++count; });
  return count;
}

}  // namespace zarvo::speech::text
