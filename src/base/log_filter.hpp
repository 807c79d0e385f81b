#pragma once
// Filter directives of one log layer: a comma-separated list of levels
// ("info") and target levels ("zarvo_voice_lib::core=debug"). A target
// directive applies to its module and everything below it on "::"
// boundaries; the most specific matching target decides, a bare level
// covers every other target, and an event that nothing covers is dropped.
//
// A filter without any directive (an empty override) lets ERROR events
// through and nothing else: an empty setting asks for quiet, but a lost
// function should still be reported; "off" silences everything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"

namespace zarvo::log {

enum class LevelFilter : std::uint8_t { trace, debug, info, warn, error, off };

struct Directive {
  std::string target;  // empty: every target
  LevelFilter level;

  bool operator==(const Directive&) const = default;
};

class LogFilter {
 public:
  LogFilter() = default;
  explicit LogFilter(std::vector<Directive> directives);

  bool enabled(Level level, std::string_view target) const;
  // The most detailed level that any target can get through, for a cheap
  // early-out before the target is looked at.
  LevelFilter most_verbose() const;
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  LevelFilter level_for(std::string_view target) const;

  std::vector<Directive> directives_;  // most specific first
};

// One directive; level words are matched without regard to ASCII case.
std::optional<Directive> parse_directive(std::string_view text);
// Every non-empty piece must parse, else none.
std::optional<LogFilter> parse_filter_strict(std::string_view text);
// Pieces that do not parse are skipped.
LogFilter parse_filter_lenient(std::string_view text);

// The filter of one layer: a valid override replaces the defaults whole; an
// absent or invalid override gives the defaults.
LogFilter build_log_filter(std::optional<std::string_view> override_text, std::string_view defaults);

}  // namespace zarvo::log
