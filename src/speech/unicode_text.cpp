
/*
 * Walks UTF-8 text scalar by scalar with ICU and hands each step the scalar together with its
 * original bytes. The functions decide by the scalar but copy or measure the bytes, so valid text
 * is never re-encoded on the way.
 */
#include <unicode/utf8.h>

#include <cstdint>

#include "base/text.hpp"

namespace zarvo::speech::unicode {
namespace {

// Visits every scalar with its byte range; invalid sequences come as -1.
template <class Visit>
void for_each_scalar(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 c = 0;
    // Moves offset past the sequence even when it is invalid, so the loop always ends.
    U8_NEXT(bytes, offset, length, c);
    visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
}

// Invalid sequences are negative and count as visible text, so trimming and squeezing keep them.
bool is_white_space(UChar32 c) { return c >= 0 && text::is_white_space(static_cast<char32_t>(c)); }

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for_each_scalar(bytes, [&](UChar32 c, std::string_view piece) { out += c < 0 ? std::string_view("\xEF\xBF\xBD") : piece; });
  return out;
}

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t keep = 0;
  for_each_scalar(text, [&](UChar32 c, std::string_view piece) {
    // Remembers the end of the last visible scalar; text of white space alone leaves 0 and gives
    // an empty view.
    if (!is_white_space(c)) keep = static_cast<std::size_t>(piece.data() - text.data()) + piece.size();
  });
  return text.substr(0, keep);
}

std::string squeeze_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for_each_scalar(text, [&](UChar32 c, std::string_view piece) {
    if (is_white_space(c)) {
      // A blank is only noted here and written before the next visible scalar, so none appears at
      // either end.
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
  for_each_scalar(text, [&](UChar32 c, std::string_view piece) {
    // Invalid sequences and punctuation drop out, so the key can be empty.
    if (c >= 0 && text::is_alphanumeric(static_cast<char32_t>(c))) key += text::to_lowercase(piece);
  });
  return key;
}

}  // namespace zarvo::speech::unicode
