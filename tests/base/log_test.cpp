/*
 * Checks the text form of a log record, the quoting of field values, and a capture that collects
 * events while it exists.
 */
#include "base/log.hpp"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.hpp"

namespace zarvo::log {
namespace {

TEST(LogFormat, LineHasUtcStampLevelTargetMessageAndFields) {
  const testing::ScopedTimeZone zone("America/New_York");  // 05:00 there, a day before near midnight
  // 1741341600 seconds after the epoch is 10:00:00 UTC on 7 March 2025; the added microseconds
  // become the six decimals.
  Record record{
      std::chrono::system_clock::time_point{} + std::chrono::seconds(1741341600) + std::chrono::microseconds(123456),
      Level::info,
      "zarvo_voice_lib::core::state",
      "Zustandswechsel",
      {Field("from", "idle"), Field("ms", 42), Field("ok", true)}};
  // The level is padded to five characters, hence two blanks before INFO. Text values are quoted,
  // numbers and booleans stay bare.
  EXPECT_EQ(
      format_line(record),
      R"(2025-03-07T10:00:00.123456Z  INFO zarvo_voice_lib::core::state: Zustandswechsel from="idle" ms=42 ok=true)");
}

TEST(LogFormat, QuoteInsideAValueCannotEndIt) {
  EXPECT_EQ(quote_value(R"(a" b=\c)"), R"("a\" b=\\c")");
  EXPECT_EQ(quote_value("zwei\nZeilen"), R"("zwei\nZeilen")");
}

TEST(LogCapture, SeesEventsOfItsLifetimeOnly) {
  info("zarvo_voice_lib", "vorher");
  LogCapture capture;
  warn("zarvo_voice_lib::x", "Meldung", {{"error", AppError::cancelled()}});
  // The message logged before the capture was created is not counted.
  ASSERT_EQ(capture.records().size(), 1u);
  const auto found = capture.with_message("Meldung", "zarvo_voice_lib::x");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].field("error")->value, "Der Vorgang wurde abgebrochen.");
}

}  // namespace
}  // namespace zarvo::log
