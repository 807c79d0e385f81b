/*
 * Turns the text of the Content-Length and Content-Range headers into numbers. ResponseHead looks
 * a header up by name and hands its value to a strict parser, so a missing header and a malformed
 * one both come back as none.
 */
#include "base/http/response.hpp"

#include <charconv>

namespace zarvo::http {
namespace {

// A whole text of decimal digits.
std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no sign or leading blank and stops at the first other character, so "+5", "
  // 5" and "12a" are refused, as is a number beyond 64 bits.
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
  constexpr std::string_view unit = "bytes ";
  if (!value.starts_with(unit)) return std::nullopt;
  value.remove_prefix(unit.size());
  const auto dash = value.find('-');
  const auto slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = parse_decimal(value.substr(0, dash));
  const auto last = parse_decimal(value.substr(dash + 1, slash - dash - 1));
  const auto total_text = value.substr(slash + 1);
  const auto total = total_text == "*" ? std::nullopt : parse_decimal(total_text);
  // Both ends are inclusive: with a total of 1000 the highest last is 999. An unreadable total is
  // refused rather than taken as unknown.
  if (!first || !last || *first > *last || (total_text != "*" && (!total || *last >= *total))) return std::nullopt;
  return ContentRange{*first, *last, total};
}

std::optional<std::string_view> ResponseHead::header(std::string_view name) const { return find_header(headers, name); }

std::optional<std::uint64_t> ResponseHead::content_length() const {
  const auto value = header("Content-Length");
  return value ? parse_decimal(*value) : std::nullopt;
}

std::optional<ContentRange> ResponseHead::content_range() const {
  const auto value = header("Content-Range");
  return value ? parse_content_range(*value) : std::nullopt;
}

}  // namespace zarvo::http
