/*
 * Parses filter text into directives and decides from them which events pass. The text is cut at
 * commas, each piece becomes a directive, and LogFilter sorts them so that the first match is the
 * deciding one. Level and LevelFilter are compared as numbers, so both enums must keep the same
 * order, with off above every event level.
 */
#include "base/log_filter.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace zarvo::log {
namespace {

// The position of a word is cast to LevelFilter, so this order must match that enum.
constexpr std::array<std::string_view, 6> kLevelWords{"trace", "debug", "info", "warn", "error", "off"};

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // The casts matter because tolower is undefined for negative char values.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<LevelFilter> parse_level(std::string_view word) {
  for (std::size_t i = 0; i < kLevelWords.size(); ++i) {
    if (equals_ignoring_case(word, kLevelWords[i])) return static_cast<LevelFilter>(i);
  }
  return std::nullopt;
}

bool valid_target(std::string_view target) {
  return !target.empty() && std::ranges::all_of(target, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

// `target` is `module` itself or lies below it.
bool within_module(std::string_view target, std::string_view module) {
  if (!target.starts_with(module)) return false;
  // The check for "::" keeps a directive for "a::speech" from also covering "a::speechx";
  // "a::speech::vad" still matches.
  return target.size() == module.size() || target.substr(module.size()).starts_with("::");
}

template <class OnPiece>
void for_each_piece(std::string_view text, OnPiece on_piece) {
  while (true) {
    const auto comma = text.find(',');
    const auto piece = trim(text.substr(0, comma));
    // Empty pieces are dropped, so "info, ,a=debug," yields just "info" and "a=debug".
    if (!piece.empty()) on_piece(piece);
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

LogFilter::LogFilter(std::vector<Directive> directives) : directives_(std::move(directives)) {
  // Longer targets are more specific; among equals the later one wins.
  std::ranges::reverse(directives_);
  // The sort must be stable to keep the reversed order among equal lengths: "a=info,a=debug" ends
  // with debug in front, so debug wins. Bare levels have length 0 and come last, as the fallback.
  // Length can stand for depth because all targets matching one event are prefixes of the same
  // text.
  std::ranges::stable_sort(directives_, std::ranges::greater{}, [](const Directive& d) { return d.target.size(); });
}

LevelFilter LogFilter::level_for(std::string_view target) const {
  if (directives_.empty()) return LevelFilter::error;
  const auto match = std::ranges::find_if(
      directives_, [&](const Directive& d) { return d.target.empty() || within_module(target, d.target); });
  return match == directives_.end() ? LevelFilter::off : match->level;
}

bool LogFilter::enabled(Level level, std::string_view target) const {
  return static_cast<int>(level) >= static_cast<int>(level_for(target));
}

LevelFilter LogFilter::most_verbose() const {
  // Guards the call below, since std::ranges::min needs a non-empty range, and agrees with
  // level_for.
  if (directives_.empty()) return LevelFilter::error;
  // May be more detailed than what really passes, as an overruled directive counts too; enabled
  // still decides for each target. If all are off, the result is off and no level reaches it.
  return std::ranges::min(directives_, {}, &Directive::level).level;
}

std::optional<Directive> parse_directive(std::string_view text) {
  // Splits at the first equals sign, so "a=b=info" fails because "b=info" is no level word.
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    const auto level = parse_level(trim(text));
    if (!level) return std::nullopt;
    return Directive{"", *level};
  }
  const auto target = trim(text.substr(0, equals));
  const auto level = parse_level(trim(text.substr(equals + 1)));
  // An empty target is refused here, so "=info" is not read as a bare level.
  if (!level || !valid_target(target)) return std::nullopt;
  return Directive{std::string(target), *level};
}

std::optional<LogFilter> parse_filter_strict(std::string_view text) {
  std::vector<Directive> directives;
  bool all_parsed = true;
  for_each_piece(text, [&](std::string_view piece) {
    if (auto directive = parse_directive(piece)) {
      directives.push_back(std::move(*directive));
    } else {
      all_parsed = false;
    }
  });
  if (!all_parsed) return std::nullopt;
  return LogFilter(std::move(directives));
}

LogFilter parse_filter_lenient(std::string_view text) {
  std::vector<Directive> directives;
  for_each_piece(text, [&](std::string_view piece) {
    if (auto directive = parse_directive(piece)) directives.push_back(std::move(*directive));
  });
  return LogFilter(std::move(directives));
}

LogFilter build_log_filter(std::optional<std::string_view> override_text, std::string_view defaults) {
  if (override_text) {
    // One bad piece rejects the whole override: "info,a=loud" leads to the defaults, not to "info"
    // alone.
    if (auto strict = parse_filter_strict(*override_text)) return std::move(*strict);
  }
  return parse_filter_lenient(defaults);
}

}  // namespace zarvo::log
