// The log lines come from the insertion and error-report code itself, so a
// field or message that starts to carry a program name is caught here
// without anyone having to remember the redaction.

#include <gtest/gtest.h>
#include <deque>

#include "base/log.hpp"
#include "core/notify.hpp"
#include "input/insertion.hpp"
#include "input/insertion_fixture.hpp"
#include "input/target.hpp"
#include "support/recording_event_sink.hpp"
#include "support/session_fakes.hpp"
#include "telemetry/log_redaction.hpp"

namespace zarvo::telemetry {
namespace {

constexpr std::array<std::string_view, 6> kNames{"gedit",    "kate",          "searchhost",
                                                 "explorer", "Shell_TrayWnd", "startmenuexperiencehost"};

class DictationLog : public ::testing::Test {
 protected:
  void insert_into(const platform::ForegroundFacts& at_start, std::deque<std::optional<platform::ForegroundFacts>> then,
                   core::OnTargetChanged on_changed = core::OnTargetChanged::keep) {
    fake.windows.set_foreground(at_start);
    const auto start = input::capture_target(fake.windows);
    fake.windows.set_foreground_sequence(std::move(then));
    core::InputSettings options;
    options.on_target_changed = on_changed;
    const auto outcome = input::insertion_task(fake.desktop, "Hallo", options, start);
    (void)input::report_insertion(events, outcome);
    if (!outcome) core::report_error(world.services()->report, outcome.error());
  }

  log::LogCapture logs;
  testing::FakeDesktop fake;
  testing::RecordingEventSink events;
  testing::session::SessionWorld world;
};

TEST_F(DictationLog, NamesNoProgramOrWindowOnceMasked) {
  using testing::window_facts;
  const auto gedit = window_facts(1, "/usr/bin/gedit");
  const auto kate = window_facts(2, "/usr/bin/kate");
  const auto flyout = window_facts(9, "C:\\Windows\\StartMenuExperienceHost.exe");
  const auto shell = window_facts(7, "/x/explorer.exe", false, "Shell_TrayWnd");
  insert_into(gedit, {gedit});
  insert_into(gedit, {kate});
  insert_into(gedit, {flyout, flyout, std::nullopt, gedit});
  insert_into(gedit, {window_facts(9, "/x/searchhost.exe")});
  insert_into(shell, {kate});
  insert_into(window_facts(1, "/usr/bin/gedit", true), {window_facts(1, "/usr/bin/gedit", true)});

  const auto raw = logs.text();
  for (const auto name : kNames)
    ASSERT_NE(raw.find(name), std::string::npos) << name << " was never logged in:\n" << raw;
  ASSERT_NE(raw.find("Beim Einfügen war kate vorn statt gedit."), std::string::npos);

  const auto masked = werte_schwaerzen(raw);
  for (const auto name : kNames) EXPECT_EQ(masked.find(name), std::string::npos) << name << " left in:\n" << masked;
  EXPECT_NE(masked.find("Beim Einfügen war <geschwärzt> vorn statt <geschwärzt>. Der Text wurde deshalb nicht"),
            std::string::npos);
  EXPECT_NE(masked.find("Text eingefügt"), std::string::npos) << "the records themselves stay";
}

}  // namespace
}  // namespace zarvo::telemetry
