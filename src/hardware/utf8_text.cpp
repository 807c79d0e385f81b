/*
 * Checks and trims raw name bytes with ICU's UTF-8 macros, through one shared walk over the code
 * points that validation and trimming both use.
 */
#include "hardware/utf8_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace zarvo::hardware {
namespace {

// Calls `visit(code_point, start, end)` for each code point; stops at the
// first invalid sequence and returns false there.
template <class Visit>
bool each_code_point(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 code_point = 0;
    // Moves offset past the sequence it reads and yields a negative code point for an ill-formed
    // one.
    U8_NEXT(bytes, offset, length, code_point);
    if (code_point < 0) return false;
    visit(code_point, static_cast<std::size_t>(start), static_cast<std::size_t>(offset));
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  return each_code_point(bytes, [](UChar32, std::size_t, std::size_t) {});
}

std::string_view trim_unicode_white_space(std::string_view text) {
  // Starting with first at the size and end at 0 marks "nothing found yet", so blank text fails
  // the test below and gives an empty view. For " ab c " first becomes 1 and end 5, which keeps
  // the inner space.
  std::size_t first = text.size();
  std::size_t end = 0;
  each_code_point(text, [&](UChar32 code_point, std::size_t start, std::size_t stop) {
    if (u_isUWhiteSpace(code_point)) return;
    if (first == text.size()) first = start;
    end = stop;
  });
  return first < end ? text.substr(first, end - first) : std::string_view{};
}

std::string_view up_to_nul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace zarvo::hardware
