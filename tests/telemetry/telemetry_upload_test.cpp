/*
 * Checks the usage upload from its single rules up to the whole task: when an upload is due, how
 * the report becomes JSON, how a time becomes text, and what the task does with the service's
 * answer. The task tests run against a local HTTP server with a manual clock, so the time sent and
 * recorded is known to the second. The state saves on the runtime's pool there, so memory can be
 * checked as soon as a run returns, while a check of the file has to wait.
 */
#include "telemetry/telemetry_upload.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "support/fake_http_server.hpp"
#include "support/runtime_fixture.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/temp_dir.hpp"
#include "support/unreachable_ports.hpp"
#include "support/waiting.hpp"

namespace zarvo::telemetry {
namespace {

testing::FakeResponse answer_with(int status) {
  testing::FakeResponse response;
  response.status = status;
  return response;
}

using namespace std::chrono_literals;

// An attempt at 21:30:10 puts the cut-off at 01:30:10: a last upload at 01:30:09 makes a new one
// due, one at 01:30:10 does not. The twenty hours are not carried back into the previous day: for
// an attempt at 00:30:00, a last upload at 00:10:00 already counts as due, one at 00:30:00 does
// not.
TEST(UploadDue, CutOffIsTheAttemptTwentyHoursEarlierOnTheSameDay) {
  // The odd values come out as plain text order would have them: the empty string and the bare
  // date sort before the cut-off and are due, while "Wort" sorts after any digit and is not.
  const struct {
    std::optional<std::string> last;
    std::string attempt;
    bool due;
  } cases[] = {
      {std::nullopt, "2025-03-07T21:30:10Z", true},
      {"2025-03-07T08:15:00Z", "2025-03-07T21:30:10Z", false},
      {"2025-03-07T01:30:09Z", "2025-03-07T21:30:10Z", true},
      {"2025-03-07T01:30:10Z", "2025-03-07T21:30:10Z", false},
      {"2025-03-07T08:15:00Z", "2025-03-08T05:00:00Z", true},
      {"2025-03-07T00:10:00Z", "2025-03-07T00:30:00Z", true},
      {"2025-03-07T00:30:00Z", "2025-03-07T00:30:00Z", false},
      {"2025-03-07", "2025-03-07T00:30:00Z", true},
      {"Wort", "2025-03-07T21:30:10Z", false},
      {"", "2025-03-07T21:30:10Z", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last.value_or("(none)") + " at " + c.attempt);
    EXPECT_EQ(upload_due(c.last, c.attempt), c.due);
  }
}

TEST(UsageReport, BodyWithSortedKeys) {
  UsageReport report;
  report.machine.variante = "cpu";
  report.machine.version = "0.1.6";
  report.machine.cpu = "Ryzen";
  report.machine.kerne = 8;
  // Reported in whole gigabytes, rounded down: 32767 / 1024 is just under 32, so the body says 31.
  report.machine.ram_mb = 32767;
  report.fehler = {{"audio", 2}};
  report.gesendet = "2025-03-07T10:00:00Z";
  report.installation = "0123abcd-4567-89ef-0123-456789abcdef";
  report.nutzung = {3, 4, 61000, 118.5};
  // Keys are sorted at each level, and values that are not set stay in the body, as null for the
  // optional ones and as "" for the text "windows".
  EXPECT_EQ(write_usage_report(report),
            R"({"app":{"variante":"cpu","version":"0.1.6"},"fehler":{"audio":2},"gesendet":"2025-03-07T10:00:00Z",)"
            R"("installation":"0123abcd-4567-89ef-0123-456789abcdef","nutzung":{"aktive_tage":3,"diktate":4,)"
            R"("sprechdauer_ms":61000,"tempo_wpm":118.5},"system":{"cpu":"Ryzen","gpu":null,"kerne":8,"ram_gb":31,)"
            R"("treiber":null,"vram_mb":null,"windows":""}})");
  // The second round swaps the optional values: those that were null are now set, and two that
  // were set are cleared. It parses the body, so only the values matter here.
  report.machine.gpu = "RTX 4070";
  report.machine.treiber = "550.1";
  report.machine.vram_mb = 12282;
  report.machine.kerne.reset();
  report.nutzung.tempo_wpm.reset();
  const auto body = nlohmann::json::parse(write_usage_report(report));
  EXPECT_EQ(body["system"]["gpu"], "RTX 4070");
  EXPECT_EQ(body["system"]["treiber"], "550.1");
  EXPECT_EQ(body["system"]["vram_mb"], 12282);
  EXPECT_TRUE(body["system"]["kerne"].is_null());
  EXPECT_TRUE(body["nutzung"]["tempo_wpm"].is_null());
}

// The 999 ms are cut off, not rounded up to second 11. Local time would show at once: in Berlin
// the second case is already 00:59:59 on the first of January.
TEST(UtcTimeText, SecondsAndZWhateverTheMachinesZone) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
    SCOPED_TRACE(zone);
    const testing::ScopedTimeZone in_zone(zone);
    EXPECT_EQ(utc_time_text(std::chrono::sys_days(std::chrono::year(2025) / 3 / 7) + 21h + 30min + 10s + 999ms),
              "2025-03-07T21:30:10Z");
    EXPECT_EQ(utc_time_text(std::chrono::sys_days(std::chrono::year(2024) / 12 / 31) + 23h + 59min + 59s),
              "2024-12-31T23:59:59Z");
  }
}

// The task against a loopback data service.
class TelemetryTask : public testing::RuntimeFixture {
 protected:
  TelemetryTask() {
    auto settings = core::default_settings();
    // The task sends nothing while sharing is off, so the tests start with it switched on.
    settings.privacy.share_usage_data = true;
    app_state = std::make_shared<core::AppState>(settings);
    // As in the program: the task's changes are saved on the pool.
    telemetry->save_on(runtime.executor());
  }

  // An empty service means the fake server. The callbacks return default values, which is why the
  // expected usage numbers are zero with a null tempo. The clock is passed by pointer and belongs
  // to the fixture, so it outlives the run.
  void run(std::string service = "") {
    if (service.empty()) service = server.url("");
    testing::run_task(runtime, telemetry_task({.app_state = app_state,
                                               .telemetry = telemetry,
                                               .usage = [] { return UsageNumbers{}; },
                                               .describe_machine = [] { return MachineDescription{}; },
                                               .service = {service},
                                               .delay = 0ms,
                                               .clock = &clock}));
  }

  // Must stay above telemetry, whose initialiser already reads the path; members are built in the
  // order they are declared.
  testing::TempDir data;
  testing::FakeHttpServer server;
  ManualClock clock{std::chrono::sys_days(std::chrono::year(2025) / 3 / 7) + 21h + 30min + 10s};
  std::shared_ptr<core::AppState> app_state;
  std::shared_ptr<TelemetryState> telemetry = TelemetryState::load(data.path());
  log::LogCapture logs;
};

TEST_F(TelemetryTask, AnAcceptedUploadRecordsItsTimeAndEmptiesTheSentCounts) {
  const auto id = *telemetry->start_telemetry();
  telemetry->count_and_save("clipboard");
  server.on("POST", "/v1/telemetrie", answer_with(204));
  run();
  ASSERT_EQ(server.request_count(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.header("content-type"), "application/json");
  const auto body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body["installation"], id);
  EXPECT_EQ(body["gesendet"], "2025-03-07T21:30:10Z");
  EXPECT_EQ(body["fehler"], nlohmann::json({{"clipboard", 1}}));
  EXPECT_EQ(body["nutzung"],
            nlohmann::json::parse(R"({"aktive_tage":0,"diktate":0,"sprechdauer_ms":0,"tempo_wpm":null})"));
  // The file is written on the pool after the state in memory has changed, so the test loads it
  // again until id, time and empty counts are all there.
  EXPECT_TRUE(testing::wait_until([&] {
    return TelemetryState::load(data.path())->snapshot() == TelemetryFile{1, id, "2025-03-07T21:30:10Z", {}};
  }));
  EXPECT_EQ(logs.with_message("Nutzungsdaten gesendet", kTelemetryUploadLogTarget).size(), 1u);
}

// The status alone tells the outcome: an answer whose body never ends
// neither holds the task nor undoes the accepted upload.
TEST_F(TelemetryTask, TheAnswerBodyIsNotRead) {
  ASSERT_TRUE(telemetry->start_telemetry());
  // Keeps the unfinished answer open for far longer than the task needs, so a task that waited for
  // the end of the body would be held here.
  server.set_hold_limit(60s);
  server.serve_download("/v1/telemetrie", testing::DownloadContent::pattern(1000), testing::DownloadMode::stall, 10,
                        "POST");
  run();
  EXPECT_EQ(telemetry->snapshot().zuletzt_gesendet, "2025-03-07T21:30:10Z");
  EXPECT_EQ(logs.with_message("Nutzungsdaten gesendet", kTelemetryUploadLogTarget).size(), 1u);
  // Lets the held answer go now instead of leaving it to the 60 s limit.
  server.release_held();
}

TEST_F(TelemetryTask, RejectedOrUnreachableChangesNothing) {
  telemetry->start_telemetry();
  telemetry->count_and_save("audio");
  const auto before = telemetry->snapshot();
  // One state serves all three rounds: a rejection keeps the count and records no time, so the
  // next run is due again and has the same data to send.
  for (const int status : {413, 429, 500}) {
    server.on("POST", "/v1/telemetrie", answer_with(status));
    run();
    EXPECT_EQ(telemetry->snapshot(), before);
  }
  EXPECT_EQ(logs.with_message("Nutzungsdaten abgewiesen: HTTP 500 Internal Server Error").size(), 1u);
  EXPECT_EQ(logs.with_message("Nutzungsdaten abgewiesen: HTTP 429 Too Many Requests").size(), 1u);
  // Drops the rejection messages, so that the single record expected below can only come from the
  // failed connection.
  logs.clear();
  // Nothing listens on this port, so no HTTP status ever arrives and the message is a different
  // one from that of a rejection.
  run("http://127.0.0.1:" + std::to_string(testing::closed_port()));
  EXPECT_EQ(telemetry->snapshot(), before);
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_TRUE(logs.records()[0].message.starts_with("Nutzungsdaten nicht gesendet: "));
}

TEST_F(TelemetryTask, NothingIsSentWithoutSharingWithoutIdOrWhenNotDue) {
  // The server would accept an upload, so a request sent by mistake would show both in the request
  // count and in the log.
  server.on("POST", "/v1/telemetrie", answer_with(200));
  run();  // no id
  const auto id = *telemetry->start_telemetry();
  // Used here only to set the time of the last upload. The clock stands at 21:30:10, so the
  // cut-off is 01:30:10 and 08:15:00 is too recent.
  telemetry->accept_upload(id, "2025-03-07T08:15:00Z", {});
  run();  // not due
  app_state->settings.write([](core::Settings& s) { s.privacy.share_usage_data = false; });
  // Moves the last upload to the day before, which makes a new one due; the sharing switch is then
  // the only thing left to hold it back.
  telemetry->accept_upload(id, "2025-03-06T08:15:00Z", {});
  run();  // not shared
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(logs.with_message("Nutzungsdaten gesendet").empty());
}

}  // namespace
}  // namespace zarvo::telemetry
