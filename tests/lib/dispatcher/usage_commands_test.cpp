// The statistics, telemetry and log-upload commands as the pages reach them:
// through the dispatcher, against a loopback data service.
#include "lib/dispatcher/usage_commands.hpp"

#include <gtest/gtest.h>

#include <zlib.h>
#include <atomic>
#include <nlohmann/json.hpp>

#include <fstream>
#include <future>

#include "base/log.hpp"
#include "base/log_dir.hpp"
#include "core/app_state.hpp"
#include "stats/stats_store.hpp"
#include "support/fake_http_server.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_dir.hpp"
#include "support/unreachable_ports.hpp"
#include "support/waiting.hpp"
#include "telemetry/log_bundle.hpp"
#include "telemetry/telemetry_state.hpp"

namespace zarvo::lib {
namespace {

testing::FakeResponse answer_with(int status) {
  testing::FakeResponse response;
  response.status = status;
  return response;
}

using nlohmann::json;

// Inside the struct the member hides the alias above; in the tests json still means the library's
// type.
struct Answer {
  bool ok = false;
  std::string json;
};

// Unpacks in a single call, so the whole text has to fit into the 64 MiB buffer. A longer one
// would not reach Z_STREAM_END and would fail the expectation; total_out then cuts the buffer to
// the real length.
std::string gunzip(const std::string& bytes) {
  z_stream stream{};
  // 15 is the largest window, 2^15 bytes; adding 16 tells zlib to expect a gzip header and trailer
  // instead of its own format.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  std::string out(64u << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

class UsageCommands : public ::testing::Test {
 protected:
  // The runtime starts first because the telemetry saves go to its executor. The service address
  // is only the base of the server; the commands add their own paths to it.
  UsageCommands() {
    runtime_.start();
    // As in the program: the commands' changes are saved on the pool.
    telemetry_->save_on(runtime_.executor());
    states_.manage("state", state_);
    states_.manage("stats", stats_);
    states_.manage("telemetry", telemetry_);
    register_with({server_.url("")});
  }
  ~UsageCommands() override { runtime_.stop(); }

  // May be called again: a later registration replaces the earlier one, which tests use to aim the
  // commands at a closed port. The description fills three fields only, so the bundle shows the
  // defaults of the others, such as a null gpu.
  void register_with(telemetry::DataService service) {
    EXPECT_TRUE(register_usage_commands(dispatcher_, {events_, std::move(service), [] {
                                                        telemetry::MachineDescription machine;
                                                        machine.variante = "cpu";
                                                        machine.version = "0.1.6";
                                                        machine.cpu = "Testprozessor";
                                                        return machine;
                                                      }}));
  }

  // The promise carries the answer over from the thread that runs the callback, which shares its
  // ownership. It can be set only once, so a command that answered twice would throw there.
  Answer call(std::string command, std::string args = "{}") {
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    EXPECT_TRUE(dispatcher_.invoke({std::move(command), std::move(args), [answered](bool ok, std::string text) {
                                      answered->set_value({ok, std::move(text)});
                                    }}));
    EXPECT_EQ(future.wait_for(testing::kTaskPatience), std::future_status::ready);
    return future.get();
  }

  // For error objects only. Telemetry deletion words its errors as a bare JSON string, so those
  // tests read the text directly.
  std::string kind_of(const Answer& answer) const { return json::parse(answer.json)["kind"]; }

  // Declared first, because the statistics and telemetry stores below load from this folder; it is
  // also removed last, after both are gone.
  testing::TempDir data_;
  testing::FakeHttpServer server_;
  testing::RecordingEventSink events_;
  runtime::Runtime runtime_{2, 2};
  ManagedStates states_;
  Dispatcher dispatcher_{runtime_, states_};
  std::shared_ptr<core::AppState> state_ = std::make_shared<core::AppState>(core::default_settings());
  std::shared_ptr<stats::StatsStore> stats_ = stats::StatsStore::load(data_.path());
  std::shared_ptr<telemetry::TelemetryState> telemetry_ = telemetry::TelemetryState::load(data_.path());
  // Records from the fixture's construction on, so a test that counts messages over several cases
  // has to clear it between them.
  log::LogCapture logs_;
};

TEST_F(UsageCommands, StatisticsAnswerAndResetSendsTheEmptySummary) {
  stats_->record({.word_count = 6, .spoken_ms = 2000});
  EXPECT_EQ(json::parse(call("get_usage_stats").json)["totalWords"], 6);
  const auto reset = call("reset_usage_stats");
  ASSERT_TRUE(reset.ok);
  EXPECT_EQ(json::parse(reset.json)["totalWords"], 0);
  const auto sent = events_.named("usage_updated");
  ASSERT_EQ(sent.size(), 1u);
  // The event carries the same text as the answer, so other windows can show the new state without
  // asking.
  EXPECT_EQ(sent[0].payload_json, reset.json);
  events_.fail_next_emit();
  EXPECT_TRUE(call("reset_usage_stats").ok) << "a failed send does not fail the reset";
}

TEST_F(UsageCommands, TelemetryInfoAndStart) {
  EXPECT_EQ(call("get_telemetry_info").json,
            R"({"installation":null,"lastSent":null,"endpoint":")" + server_.url("/v1/telemetrie") + "\"}");
  const auto started = call("start_telemetry");
  const auto id = json::parse(started.json).get<std::string>();
  // A second start returns the id that exists instead of making a new one, so repeated clicks do
  // not split one installation into two.
  EXPECT_EQ(call("start_telemetry").json, started.json);
  EXPECT_EQ(json::parse(call("get_telemetry_info").json)["installation"], id);
}

TEST_F(UsageCommands, DeletionAsksTheServiceAndForgetsOnlyWhenItAgreed) {
  EXPECT_EQ(call("delete_telemetry_data").json, "null");
  EXPECT_EQ(server_.request_count(), 0u) << "without an id nothing is sent";

  const auto id = *telemetry_->start_telemetry();
  telemetry_->count_and_save("audio");
  server_.on("DELETE", "/v1/telemetrie/" + id, answer_with(500));
  const auto refused = call("delete_telemetry_data");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, R"("Der Server hat die Löschung abgelehnt: HTTP 500 Internal Server Error")");
  // The id stays after a refusal; without it a later attempt could no longer name the data to
  // delete.
  EXPECT_EQ(telemetry_->clone_kennung(), id);

  server_.on("DELETE", "/v1/telemetrie/" + id, answer_with(204));
  const auto deleted = call("delete_telemetry_data");
  EXPECT_TRUE(deleted.ok);
  EXPECT_EQ(deleted.json, "null");
  // The change is saved on the pool and may reach the disk after the answer, so the folder is
  // loaded anew until it equals an untouched state. That covers the "audio" count as well as the
  // id.
  EXPECT_TRUE(testing::wait_until(
      [&] { return telemetry::TelemetryState::load(data_.path())->snapshot() == telemetry::TelemetryFile{}; }));
  EXPECT_EQ(server_.requests().back().body, "");
}

// A connection that fails is treated like a refusal: the id is kept for another attempt.
TEST_F(UsageCommands, DeletionWithoutAnAnswer) {
  register_with({"http://127.0.0.1:" + std::to_string(testing::closed_port())});
  const auto id = *telemetry_->start_telemetry();
  const auto answer = call("delete_telemetry_data");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(json::parse(answer.json).get<std::string>().starts_with("Der Server ist nicht erreichbar: "));
  EXPECT_EQ(telemetry_->clone_kennung(), id);
}

TEST_F(UsageCommands, TheBundleGoesCompressedAndTheReceiptComesBack) {
  // The unknown field "mehr" is ignored, and gueltig_bis reaches the page as gueltigBis.
  server_.on("POST", "/v1/protokoll",
             testing::FakeResponse::json(R"({"code":"AB12","gueltig_bis":"2025-04-01","mehr":1})"));
  // The report keeps its outer blanks, while a note made only of blanks is sent as null.
  const auto answer = call("protokoll_senden", R"({"bericht":"  Es hakt ","notiz":"   "})");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, R"({"code":"AB12","gueltigBis":"2025-04-01"})");
  const auto request = server_.requests().at(0);
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("content-encoding"), "gzip");
  // The fake service undoes the content encoding, as a real one would.
  const auto body = json::parse(request.body);
  // dump() writes the keys sorted by name, so this compares the content and not the order in which
  // it was sent.
  EXPECT_EQ(body.dump(), R"({"app":{"fassung":"auslieferung","variante":"cpu","version":"0.1.6"},)"
                         R"("bericht":"  Es hakt ","dateien":[],"notiz":null,)"
                         R"("system":{"cpu":"Testprozessor","gpu":null,"windows":""}})");
  EXPECT_EQ(logs_.with_message("Protokollbündel angekommen", kLogUploadLogTarget).size(), 1u);
}

TEST_F(UsageCommands, UploadAnswersAndTheirErrors) {
  // Statuses for size and load have kinds of their own and log no error. A 500 and a receipt whose
  // code is a number instead of a string are logged as one error each; a 200 without a body is
  // refused as well, but without an error record.
  const struct {
    testing::FakeResponse response;
    std::string kind;
    std::size_t logged_errors;
  } cases[] = {
      {answer_with(413), "protokoll_zu_gross", 0},
      {answer_with(429), "protokoll_ueberlastet", 0},
      {answer_with(503), "protokoll_ueberlastet", 0},
      {answer_with(500), "protokoll_abgewiesen", 1},
      {testing::FakeResponse::json(R"({"code":5,"gueltig_bis":"x"})"), "protokoll_abgewiesen", 1},
      {answer_with(200), "protokoll_abgewiesen", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + " " + std::to_string(c.response.status) + c.response.body);
    // Both the records and the route would otherwise carry over from the case before; on()
    // replaces the answer for the same path.
    logs_.clear();
    server_.on("POST", "/v1/protokoll", c.response);
    const auto answer = call("protokoll_senden", R"({"bericht":"x"})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(kind_of(answer), c.kind);
    std::size_t errors = 0;
    for (const auto& record : logs_.records()) errors += record.level == log::Level::error ? 1 : 0;
    EXPECT_EQ(errors, c.logged_errors) << logs_.text();
  }
}

// The status counts before the body, however long that is; a receipt that
// breaks off is no receipt, and no fault of the connection worth a log entry.
TEST_F(UsageCommands, TheStatusCountsFirstAndABrokenReceiptIsRefusedQuietly) {
  const std::pair<int, std::string> long_answers[] = {
      {413, "protokoll_zu_gross"}, {429, "protokoll_ueberlastet"}, {503, "protokoll_ueberlastet"}};
  for (const auto& [status, kind] : long_answers) {
    SCOPED_TRACE(status);
    logs_.clear();
    auto response = answer_with(status);
    response.body = std::string(100 * 1024, 'x');
    server_.on("POST", "/v1/protokoll", response);
    EXPECT_EQ(kind_of(call("protokoll_senden", R"({"bericht":"x"})")), kind);
    EXPECT_TRUE(logs_.with_message("Antwort ohne Code oder Frist").empty()) << logs_.text();
  }
  logs_.clear();
  // Whole, this receipt would be valid, so the refusal comes from the break alone. The loop below
  // is stricter than the table test above: not even a warning may appear.
  server_.serve_download("/v1/protokoll", testing::DownloadContent::of(R"({"code":"AB12","gueltig_bis":"morgen"})"),
                         testing::DownloadMode::short_body, 10, "POST");
  EXPECT_EQ(kind_of(call("protokoll_senden", R"({"bericht":"x"})")), "protokoll_abgewiesen");
  for (const auto& record : logs_.records()) EXPECT_LT(record.level, log::Level::warn) << logs_.text();
}

// Detecting the hardware, reading and redacting up to 48 MiB of logs and
// packing them take seconds, which a runtime thread would spend away from
// the session and every other task.
TEST_F(UsageCommands, TheBundleIsMadeOffTheRuntimeThreads) {
  // Starts at -1, so the final comparison with 0 also proves that the function below ran. A 1
  // would mean that it ran on a runtime thread.
  std::atomic<int> on_runtime{-1};
  EXPECT_TRUE(register_usage_commands(dispatcher_, {events_, {server_.url("")}, [&] {
                                                      on_runtime =
                                                          runtime_.context().get_executor().running_in_this_thread();
                                                      return telemetry::MachineDescription{};
                                                    }}));
  server_.on("POST", "/v1/protokoll", testing::FakeResponse::json(R"({"code":"AB12","gueltig_bis":"x"})"));
  ASSERT_TRUE(call("protokoll_senden", R"({"bericht":"x"})").ok);
  EXPECT_EQ(on_runtime, 0);
}

// A receipt is a few bytes; a service that answers on and on gives none.
TEST_F(UsageCommands, AnAnswerFarLongerThanAReceiptIsRefused) {
  // 4u << 20 is 4194304 bytes, against a few dozen for a real receipt. The page gets the same kind
  // as for a malformed one.
  server_.serve_download("/v1/protokoll", testing::DownloadContent::pattern(4u << 20),
                         testing::DownloadMode::close_mid_body, 4u << 20, "POST");
  const auto answer = call("protokoll_senden", R"({"bericht":"x"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(kind_of(answer), "protokoll_abgewiesen");
}

TEST_F(UsageCommands, UnreachableServiceNamesItsHost) {
  register_with({"http://127.0.0.1:" + std::to_string(testing::closed_port())});
  const auto answer = call("protokoll_senden", R"({"bericht":"x"})");
  // The message names the host alone, without scheme and port.
  EXPECT_EQ(json::parse(answer.json)["message"], "Keine Verbindung zu 127.0.0.1.");
  EXPECT_EQ(logs_.with_message("Protokollbündel nicht gesendet").size(), 1u);
}

TEST_F(UsageCommands, WithdrawalUsesTheTrimmedEncodedCode) {
  // The fake service matches the decoded path; the target shows what was sent.
  server_.on("DELETE", "/v1/protokoll/a/b c", answer_with(204));
  // The line end in the code is a JSON escape and is trimmed along with the blanks. The slash has
  // to be sent as %2F; left as it is, it would split the code into two path segments. The log
  // shows the trimmed code before encoding.
  EXPECT_EQ(call("protokoll_zuruecknehmen", R"({"code":"  a/b c\n"})").json, "null");
  EXPECT_EQ(server_.requests().back().target, "/v1/protokoll/a%2Fb%20c");
  const auto logged = logs_.with_message("Protokollbündel zurückgenommen");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].field("code")->value, "a/b c");
  EXPECT_EQ(kind_of(call("protokoll_zuruecknehmen", R"({"code":"fehlt"})")), "protokoll_abgewiesen") << "404";
}

// Text that deflate can shrink only to about three quarters: lines of 64
// different characters in a random order.
std::string incompressible(std::size_t bytes, std::uint64_t seed) {
  // 64 characters carry 6 bits in each 8-bit byte, hence the three quarters. The shift by 58
  // leaves the top 6 bits of a 64-bit number, an index from 0 to 63 that fits the alphabet
  // exactly. Unsigned overflow wraps, so the same seed gives the same text everywhere.
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    text += text.size() % 100 == 99 ? '\n' : kAlphabet[seed >> 58];
  }
  return text;
}

TEST_F(UsageCommands, ABundleAboveEightMebibytesLosesItsOldestFilesFirst) {
  // The log folder can be set once per process, so the directory is static and stays until the
  // process ends, past this test.
  static const testing::TempDir logs;
  if (!log::set_log_dir(logs.path())) GTEST_SKIP() << "this process set its log folder before";
  const auto now = std::filesystem::file_time_type::clock::now();
  // Each file has 4 MiB and packs to about 3. All three make about 9, above the limit of eight;
  // two make about 6, so exactly one file has to go.
  const std::pair<const char*, int> files[] = {{"alt.log", 3}, {"mittel.log", 2}, {"neu.log", 1}};
  for (const auto& [name, hours_ago] : files) {
    std::ofstream(logs.path() / name) << incompressible(4u << 20, static_cast<std::uint64_t>(hours_ago));
    // The time is set after the temporary stream has closed at the end of the line above; a write
    // coming later would replace it with the present time. The order of age rests on these times,
    // not on the names.
    std::filesystem::last_write_time(logs.path() / name, now - std::chrono::hours(hours_ago));
  }
  server_.on("POST", "/v1/protokoll", testing::FakeResponse::json(R"({"code":"c","gueltig_bis":"g"})"));
  ASSERT_TRUE(call("protokoll_senden", R"({"bericht":"x"})").ok);
  const auto sent = json::parse(server_.requests().at(0).body)["dateien"];
  // The newest file comes first and "alt.log" is gone. One drop is logged, with 2 files remaining.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["name"], "neu.log");
  EXPECT_EQ(sent[1]["name"], "mittel.log");
  const auto dropped = logs_.with_message("Bündel zu gross, älteste Datei fällt weg");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].field("verbleibend")->value, "2");
  const auto announced = logs_.with_message("Protokollbündel wird gesendet");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_LE(std::stoull(announced[0].field("bytes")->value), telemetry::kBundleLimit);
}

TEST(LogBundle, GzipWithoutNameAndTime) {
  const auto packed = telemetry::gzip_compress("{\"bericht\":\"x\"}");
  ASSERT_TRUE(packed);
  // A gzip header has at least 10 bytes, so the fixed positions below exist. Byte 3 holds the
  // flags, and 0 rules out an embedded name; bytes 4 to 7 hold the time.
  ASSERT_GE(packed->size(), 10u);
  EXPECT_EQ(static_cast<unsigned char>((*packed)[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>((*packed)[1]), 0x8b);
  EXPECT_EQ((*packed)[3], 0) << "no file name";
  EXPECT_EQ(packed->substr(4, 4), std::string(4, '\0')) << "modification time 0";
  EXPECT_EQ(gunzip(*packed), "{\"bericht\":\"x\"}");
}

// 12 MiB of this text still pack to about 9, above the limit even without a single log file.
// Dropping files cannot help, so the refusal comes before a request is made.
TEST_F(UsageCommands, AReportTooLargeAloneIsRefusedBeforeAnythingIsSent) {
  const auto answer = call("protokoll_senden", json({{"bericht", incompressible(12u << 20, 7)}}).dump());
  EXPECT_EQ(kind_of(answer), "protokoll_zu_gross");
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace zarvo::lib
