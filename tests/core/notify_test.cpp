/*
 * Covers the shortening of a text for a notification and what report_error sets off. The
 * shortening is a table of messages and expected bodies. The report tests replace the settings of
 * a SessionWorld built from fakes, report errors and then look at log, telemetry counts,
 * notifications and events.
 */
#include "core/notify.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "support/session_fakes.hpp"

namespace zarvo::core {
namespace {

// Counts pieces, not bytes: 160 times "€" is 160 characters but 480 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The name becomes part of the gtest name, so it must be unique and consist of letters, digits and
// underscores.
struct Case {
  std::string name;
  std::string message;
  std::string expected;
};

class NotificationBody : public ::testing::TestWithParam<Case> {};

// The limit covers the text that is kept; the added " …" comes on top, so 300 a give 162
// characters.
TEST_P(NotificationBody, KeepsAtMost160Characters) {
  EXPECT_EQ(notification_body(GetParam().message), GetParam().expected);
}

// A longer text is cut at a blank if one lies late enough, otherwise after 160 characters. With
// the blank at 50 it is too early, and 50 + 1 + 109 = 160 characters stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationBody,
    ::testing::Values(Case{"short_trimmed", "  Kurz.  ", "Kurz."},
                      Case{"exactly_160", repeat("a", 160), repeat("a", 160)},
                      Case{"blank_at_120", repeat("a", 120) + " " + repeat("b", 179), repeat("a", 120) + " …"},
                      Case{"no_blank", repeat("a", 300), repeat("a", 160) + " …"},
                      Case{"blank_too_early", repeat("a", 50) + " " + repeat("b", 249),
                           repeat("a", 50) + " " + repeat("b", 109) + " …"},
                      // 160 characters of two bytes each: the blank at character 60 lies at byte 120.
                      Case{"multi_byte", repeat("ä", 60) + " " + repeat("ö", 200), repeat("ä", 60) + " …"},
                      // A blank at character 50 of two-byte text lies at byte 100, late enough to cut.
                      Case{"multi_byte_bytes_count", repeat("ä", 50) + " " + repeat("ö", 200), repeat("ä", 50) + " …"},
                      Case{"multi_byte_no_blank", repeat("€", 161), repeat("€", 160) + " …"}),
    [](const auto& info) { return info.param.name; });

TEST(ErrorReport, LogsCountsNotifiesAndSendsTheEvent) {
  testing::session::SessionWorld world;
  world.app_state->settings.replace([] {
    auto s = default_settings();
    s.privacy.share_usage_data = true;
    return s;
  }());
  const auto services = world.services();
  log::LogCapture logs;
  report_error(services->report, AppError(ErrorKind::audio, "weg"));
  // The same error again: repeats are not merged, so each output below shows two.
  report_error(services->report, AppError(ErrorKind::audio, "weg"));
  EXPECT_EQ(world.telemetry->counts["audio"], 2);
  EXPECT_EQ(logs.with_message("Fehler gemeldet").size(), 2u);
  const auto shown = world.notifications->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (platform::Notification{"Zarvo Dedev", "Fehler im Audiosystem: weg"}));
  EXPECT_EQ(world.events->named("error").size(), 2u);
}

TEST(ErrorReport, WithoutConsentOrNotificationsOnlyLogsAndSends) {
  testing::session::SessionWorld world;
  world.app_state->settings.replace([] {
    auto s = default_settings();
    // Only notifications are switched off here. Consent keeps its default, and the empty counts
    // below rest on that.
    s.general.show_notifications = false;
    return s;
  }());
  const auto services = world.services();
  report_error(services->report, AppError(ErrorKind::no_input_device));
  EXPECT_TRUE(world.telemetry->counts.empty());
  EXPECT_TRUE(world.notifications->shown().empty());
  ASSERT_EQ(world.events->named("error").size(), 1u);
  EXPECT_NE(world.events->named("error")[0].payload_json.find("\"no_input_device\""), std::string::npos);
}

}  // namespace
}  // namespace zarvo::core
