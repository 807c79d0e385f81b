#include "base/log_filter.hpp"

#include <gtest/gtest.h>

namespace zarvo::log {
namespace {

struct FilterCase {
  const char* directives;
  Level level;
  const char* target;
  bool enabled;
};

// Parsed leniently, as the defaults are.
TEST(LogFilter, DecidesByTheMostSpecificModule) {
  const FilterCase cases[] = {
      {"warn", Level::warn, "zarvo_voice_lib", true},
      {"warn", Level::info, "zarvo_voice_lib", false},
      {"info,zarvo_voice_lib=debug", Level::debug, "zarvo_voice_lib", true},
      {"info,zarvo_voice_lib=debug", Level::debug, "zarvo_voice_lib::core::state", true},
      {"info,zarvo_voice_lib=debug", Level::trace, "zarvo_voice_lib::core::state", false},
      {"info,zarvo_voice_lib=debug", Level::debug, "whisper", false},
      {"info,zarvo_voice_lib=debug", Level::info, "whisper", true},
      // Module boundaries: a longer name is not a submodule.
      {"info,zarvo_voice_lib=debug", Level::debug, "zarvo_voice_libx", false},
      {"error,zarvo_voice_lib::core=trace", Level::trace, "zarvo_voice_lib::core", true},
      {"error,zarvo_voice_lib::core=trace", Level::trace, "zarvo_voice_lib::corex", false},
      // The most specific target wins whatever the order.
      {"zarvo_voice_lib::core::state=off,zarvo_voice_lib=trace", Level::error, "zarvo_voice_lib::core::state", false},
      {"zarvo_voice_lib=trace,zarvo_voice_lib::core::state=off", Level::trace, "zarvo_voice_lib::core::config", true},
      // Without a bare level, targets nobody named get nothing.
      {"zarvo_voice_lib=debug", Level::error, "whisper", false},
      // Same target twice: the later one counts.
      {"zarvo_voice_lib=error,zarvo_voice_lib=debug", Level::debug, "zarvo_voice_lib", true},
      {"info,warn", Level::info, "x", false},
      {"off", Level::error, "zarvo_voice_lib", false},
      {"trace", Level::trace, "anything::at::all", true},
      // Spaces and empty pieces; level words in any case.
      {" , INFO , zarvo_voice_lib = Debug ,", Level::debug, "zarvo_voice_lib::audio", true},
      // A broken piece in the defaults is skipped, the rest stands.
      {"info,zarvo_voice_lib=loud", Level::debug, "zarvo_voice_lib", false},
      {"info,zarvo_voice_lib=loud", Level::info, "zarvo_voice_lib", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_filter_lenient(c.directives).enabled(c.level, c.target), c.enabled)
        << c.directives << " / " << level_name(c.level) << " " << c.target;
  }
}

TEST(LogFilter, FilterWithoutDirectivesLetsOnlyErrorsThrough) {
  const LogFilter empty;
  EXPECT_TRUE(empty.enabled(Level::error, "zarvo_voice_lib"));
  EXPECT_FALSE(empty.enabled(Level::warn, "zarvo_voice_lib"));
  EXPECT_EQ(empty.most_verbose(), LevelFilter::error);
}

TEST(LogFilter, MostVerboseLevelOfAllDirectives) {
  EXPECT_EQ(parse_filter_lenient("warn").most_verbose(), LevelFilter::warn);
  EXPECT_EQ(parse_filter_lenient("info,zarvo_voice_lib=trace").most_verbose(), LevelFilter::trace);
  EXPECT_EQ(parse_filter_lenient("off").most_verbose(), LevelFilter::off);
}

TEST(LogFilter, StrictParseRefusesAnyBrokenPiece) {
  for (const char* broken : {"loud", "info,loud", "zarvo_voice_lib=loud", "=debug", "zarvo_voice_lib=", "a=b=c",
                             "zarvo voice=info", "zarvo_voice_lib[span]=debug", "info;debug"}) {
    EXPECT_FALSE(parse_filter_strict(broken).has_value()) << broken;
  }
  const auto parsed = parse_filter_strict("debug,zarvo_voice_lib::core=trace");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->directives().size(), 2u);
}

struct OverrideCase {
  std::optional<std::string_view> override_text;
  Level level;
  const char* target;
  bool enabled;
};

TEST(BuildLogFilter, ValidOverrideReplacesTheDefaultsWhole) {
  const OverrideCase cases[] = {
      // Absent: the defaults.
      {std::nullopt, Level::debug, "zarvo_voice_lib", true},
      {std::nullopt, Level::debug, "whisper", false},
      // "trace" lets everything through.
      {"trace", Level::trace, "whisper", true},
      // A valid override does not keep the default directives.
      {"warn", Level::debug, "zarvo_voice_lib", false},
      {"zarvo_voice_lib::audio=trace", Level::info, "zarvo_voice_lib::core", false},
      // One unknown level word: the whole override is ignored.
      {"trace,zarvo_voice_lib=laut", Level::trace, "whisper", false},
      {"trace,zarvo_voice_lib=laut", Level::debug, "zarvo_voice_lib", true},
      // Empty: a filter without directives, not the defaults.
      {"", Level::info, "zarvo_voice_lib", false},
      {"", Level::error, "zarvo_voice_lib", true},
      {" , ", Level::debug, "zarvo_voice_lib", false},
  };
  for (const auto& c : cases) {
    const auto filter = build_log_filter(c.override_text, "info,zarvo_voice_lib=debug");
    EXPECT_EQ(filter.enabled(c.level, c.target), c.enabled)
        << (c.override_text ? std::string(*c.override_text) : "<absent>") << " / " << level_name(c.level) << " "
        << c.target;
  }
}

}  // namespace
}  // namespace zarvo::log
