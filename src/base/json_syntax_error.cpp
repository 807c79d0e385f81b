/*
 * Rescans JSON text that the parser refused and turns the fault into a message and a count of
 * bytes consumed. classify_syntax_error starts right after the last good token, steps over a comma
 * or colon that was in order, and hands a faulty value to value_fault, which picks the string,
 * number or literal check by its first character. Each check follows the grammar again from the
 * start of that value and stops at the first break. Nothing is kept between calls, so the start
 * index and the expected state must describe the same point in the text.
 */
#include "base/json_syntax_error.hpp"

#include "base/json_tokens.hpp"

namespace zarvo::json {
namespace {

bool is_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Finds the fault inside a string token starting at `quote`.
SyntaxError string_fault(std::string_view text, std::size_t quote) {
  const std::size_t n = text.size();
  // Running out of text is reported at the end of the text, however far back the string began;
  // hex4 shares this result.
  const SyntaxError eof{"EOF while parsing a string", n};
  std::size_t i = quote + 1;
  auto hex4 = [&](std::size_t at, unsigned& value) -> std::optional<SyntaxError> {
    if (at + 4 > n) return eof;
    value = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      // The error lies after the whole group of four, wherever in it the bad digit stands: with
      // digits starting at index 3, a G at index 4 still gives 7.
      if (!is_hex(text[k])) return SyntaxError{"invalid escape", at + 4};
      const char c = text[k];
      // Setting bit 0x20 turns A to F into lower case, so E and e both give 14.
      value = value * 16 + static_cast<unsigned>(is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return std::nullopt;
  };
  while (i < n) {
    const char c = text[i];
    if (c == '"') break;
    if (static_cast<unsigned char>(c) < 0x20)
      return {"control character (\\u0000-\\u001F) found while parsing a string", i + 1};
    if (c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= n) return eof;
    const char e = text[i + 1];
    i += 2;
    if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) continue;
    if (e != 'u') return {"invalid escape", i};
    unsigned first = 0;
    if (auto fault = hex4(i, first)) return *fault;
    i += 4;
    // A low surrogate is valid only as the second half of a pair: D83D then DE00 passes, while
    // DE00 on its own stops here.
    if (first >= 0xDC00 && first <= 0xDFFF) return {"lone leading surrogate in hex escape", i};
    if (first < 0xD800 || first > 0xDBFF) continue;
    if (i >= n) return eof;
    if (text[i] != '\\') return {"unexpected end of hex escape", i + 1};
    if (i + 1 >= n) return eof;
    if (text[i + 1] != 'u') return {"unexpected end of hex escape", i + 2};
    i += 2;
    unsigned second = 0;
    if (auto fault = hex4(i, second)) return *fault;
    i += 4;
    if (second < 0xDC00 || second > 0xDFFF) return {"lone leading surrogate in hex escape", i};
  }
  if (i >= n) return eof;
  // The string closed without a fault of its own, so the error is placed just after the opening
  // quote.
  return {"expected value", quote + 1};
}

// Follows the number part by part: sign, integer, fraction, exponent. `start` must be inside the
// text, on a minus or a digit. A digit missing at the end of the text is mostly an EOF, while a
// wrong character counts as consumed: 1.x from index 0 gives index 3.
SyntaxError number_fault(std::string_view text, std::size_t start) {
  const std::size_t n = text.size();
  std::size_t i = start;
  if (text[i] == '-') ++i;
  if (i >= n) return {"EOF while parsing a value", n};
  if (text[i] == '0') {
    ++i;
    if (i < n && is_ascii_digit(text[i])) return {"invalid number", i + 1};
  } else if (is_ascii_digit(text[i])) {
    while (i < n && is_ascii_digit(text[i])) ++i;
  } else {
    return {"invalid number", i + 1};
  }
  if (i < n && text[i] == '.') {
    ++i;
    if (i >= n) return {"EOF while parsing a value", n};
    if (!is_ascii_digit(text[i])) return {"invalid number", i + 1};
    while (i < n && is_ascii_digit(text[i])) ++i;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= n) return {"EOF while parsing a value", n};
    if (!is_ascii_digit(text[i])) return {"invalid number", i + 1};
    while (i < n && is_ascii_digit(text[i])) ++i;
  }
  // Well-formed, so the parser refused its size.
  return {"number out of range", i};
}

// The first letter alone selects the word, and the rest is compared with it. For trux from index 0
// the x differs at k = 3, which gives index 4.
SyntaxError literal_fault(std::string_view text, std::size_t start) {
  const std::string_view word = text[start] == 't' ? "true" : text[start] == 'f' ? "false" : "null";
  for (std::size_t k = 1; k < word.size(); ++k) {
    const std::size_t i = start + k;
    if (i >= text.size()) return {"EOF while parsing a value", text.size()};
    if (text[i] != word[k]) return {"expected ident", i + 1};
  }
  return {"expected value", start + 1};
}

// `i` must be inside the text; classify_syntax_error tests for the end before it calls this.
SyntaxError value_fault(std::string_view text, std::size_t i) {
  const char c = text[i];
  if (c == '"') return string_fault(text, i);
  if (c == '-' || is_ascii_digit(c)) return number_fault(text, i);
  if (c == 't' || c == 'f' || c == 'n') return literal_fault(text, i);
  return {"expected value", i + 1};
}

}  // namespace

// Walks from the end of the last good token over the punctuation the parser
// accepted and names the first thing it could not.
SyntaxError classify_syntax_error(std::string_view text, std::size_t i, Expect expect) {
  const std::size_t n = text.size();
  for (;;) {
    i = skip_whitespace(text, i);
    const bool eof = i >= n;
    // NUL at the end of the text matches none of the characters tested below, so `c` can be
    // compared even before `eof` is.
    const char c = eof ? '\0' : text[i];
    const std::size_t peek = eof ? n : i + 1;
    switch (expect) {
      case Expect::value:
        if (eof) return {"EOF while parsing a value", n};
        return value_fault(text, i);
      case Expect::value_after_comma: {
        // For [1,] the walk starts at index 2 after the 1, passes the comma, and finds the bracket
        // at 3, so the index is 4.
        if (c == ']') return {"trailing comma", peek, '['};
        SyntaxError fault = eof ? SyntaxError{"EOF while parsing a value", n} : value_fault(text, i);
        // White space is already skipped, so this is the first byte of the element itself, or the
        // text's size if nothing follows the comma.
        fault.element_start = i;
        return fault;
      }
      case Expect::value_or_array_end:
        if (eof) return {"EOF while parsing a list", n};
        return value_fault(text, i);
      case Expect::key_or_object_end:
        if (eof) return {"EOF while parsing an object", n};
        if (c == '"') return string_fault(text, i);
        return {"key must be a string", peek};
      case Expect::key_after_comma:
        if (eof) return {"EOF while parsing a value", n};
        if (c == '"') return string_fault(text, i);
        if (c == '}') return {"trailing comma", peek, '{'};
        return {"key must be a string", peek};
      case Expect::colon:
        if (eof) return {"EOF while parsing an object", n};
        if (c != ':') return {"expected `:`", peek};
        // The colon was fine, so the fault is in what follows it. The next round returns in any
        // case, as it does after a comma, so the loop runs at most twice.
        expect = Expect::value;
        ++i;
        break;
      case Expect::comma_or_object_end:
        if (eof) return {"EOF while parsing an object", n};
        if (c != ',') return {"expected `,` or `}`", peek};
        expect = Expect::key_after_comma;
        ++i;
        break;
      case Expect::comma_or_array_end:
        if (eof) return {"EOF while parsing a list", n};
        if (c != ',') return {"expected `,` or `]`", peek};
        expect = Expect::value_after_comma;
        ++i;
        break;
      case Expect::end: return {"trailing characters", peek};
    }
  }
}

}  // namespace zarvo::json
