/*
 * Drives an AddonHost against small add-ons written to a temporary folder, each with a scripted
 * behaviour that answers, stays silent, breaks off or sends garbage. The fixture's helpers run the
 * host's coroutines to their end, so a test reads as a plain sequence of start, request or
 * deliver, and stop. The outcome is checked from three sides: the returned value or error text,
 * the requests the add-on itself wrote down, and the captured log. An add-on has to be started
 * before it can be asked anything, and request numbers count on from its "init", which is 1.
 */
#include "addons/addon_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "base/identifying.hpp"
#include "base/log.hpp"
#include "support/runtime_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_addons.hpp"
#include "support/waiting.hpp"

namespace zarvo::addons {
namespace {

// Empty for a start that succeeded, else its message.
std::string started(const Result<void>& start) { return start ? "" : start.error().message(); }

using testing::TestAddon;

// The members are destroyed from the last to the first: the fixture lets go of the host while the
// add-on folder still exists, and the log capture goes last.
class AddonHostTest : public testing::RuntimeFixture {
 protected:
  // Returns the add-on's own folder, which test_addon_requests() needs to read back what the
  // add-on received.
  std::filesystem::path add(TestAddon addon) { return testing::write_test_addon(folder.path(), addon); }

  // Blocks until the start is through, including the add-on's answer to "init" or its deadline. A
  // test that has to act in between can't use this helper.
  Result<void> start(const std::string& id) {
    return testing::run_task(runtime, host->start_addon_process(id, settings));
  }
  void stop(const std::string& id) { testing::run_task(runtime, host->stop_addon_process(id)); }
  bool running(const std::string& id) { return testing::run_task(runtime, host->is_addon_running(id)); }
  // Gives the mode that an add-on's reply asked for, or none. Failing add-ons don't show in this
  // value; the tests find them through running() and the log.
  std::optional<std::string> deliver(std::string event, std::optional<std::string> payload = std::nullopt) {
    return testing::run_task(runtime, host->deliver_event(std::move(event), settings, std::move(payload)));
  }
  Result<AddonReply> request(const std::string& id, std::string event) {
    return testing::run_task(runtime, host->request(id, std::move(event), settings.config, std::nullopt));
  }

  // The log is printed only for a failed test, where it tells what the host and the add-ons did.
  void TearDown() override {
    if (HasFailure()) std::cerr << logs.text() << "\n";
  }

  log::LogCapture logs;
  testing::TempDir folder;
  core::AddonSettings settings;
  std::shared_ptr<AddonHost> host = std::make_shared<AddonHost>(runtime.executor(), folder.path());
};

TEST_F(AddonHostTest, RequestsAreNumberedAndOnlyInitCarriesTheProgram) {
  const auto addon =
      add({.id = "notiz", .settings = {{{"key", "laut"}, {"label", "L"}, {"type", "boolean"}, {"default", true}}}});
  // "laut" is declared with the default true, so the false sent later proves that the stored value
  // wins. "fremd" is not declared and must not reach the add-on.
  settings.config["notiz"] = {R"({"laut": false, "fremd": 1})"};
  ASSERT_EQ(started(start("notiz")), "");
  EXPECT_TRUE(running("notiz"));
  ASSERT_EQ(started(start("notiz")), "");  // already runs: nothing is sent
  EXPECT_EQ(deliver("recording.started"), std::nullopt);
  stop("notiz");
  EXPECT_FALSE(running("notiz"));

  const auto requests = testing::test_addon_requests(addon);
  // Init, one event and shutdown make three; a second init from the repeated start would make four
  // and shift the numbers.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], nlohmann::json({{"app", "Zarvo Dedev"},
                                         {"appVersion", "0.1.6"},
                                         {"event", "init"},
                                         {"formatVersion", 1},
                                         {"id", 1},
                                         {"settings", {{"laut", false}}}}));
  EXPECT_EQ(requests[1], nlohmann::json({{"event", "recording.started"}, {"id", 2}, {"settings", {{"laut", false}}}}));
  EXPECT_EQ(requests[2], nlohmann::json({{"event", "shutdown"}, {"id", 3}}));
  EXPECT_EQ(logs.with_message("Add-on gestartet", "zarvo_voice_lib::addons::host").at(0).field("fassung")->value,
            "1.0.0");
  EXPECT_EQ(logs.with_message("Add-on beendet").size(), 1u);
  // What the add-on prints is its own: marked as such, so that no support
  // bundle carries it.
  const auto init_line = identifying("bearbeitet init");
  // Polled, because the test doesn't count on the add-on's printed line being in the log by the
  // time stop() has returned.
  EXPECT_TRUE(testing::wait_until([&] { return !logs.with_message(init_line).empty(); }));
  EXPECT_EQ(logs.with_message(init_line).at(0).field("addon")->value, "notiz");
}

// The first two add-ons give the same timeout error and differ only in how they end: "stumm" goes
// by itself, which logs "beendet", while "taub" has to be aborted. "nein" does answer, but with a
// refusal that names no reason, so the message carries the fallback text.
TEST_F(AddonHostTest, FailedInitStopsTheAddOn) {
  add({.id = "stumm", .behaviour = "mute"});
  add({.id = "taub", .behaviour = "deaf"});
  add({.id = "nein", .behaviour = "refuse"});
  EXPECT_EQ(start("stumm").error().message(), "Das Add-on stumm hat auf „init“ nicht rechtzeitig geantwortet.");
  EXPECT_EQ(logs.with_message("Add-on beendet").size(), 1u);
  EXPECT_EQ(start("taub").error().message(), "Das Add-on taub hat auf „init“ nicht rechtzeitig geantwortet.");
  EXPECT_EQ(logs.with_message("Add-on abgebrochen, es hat nicht von selbst geendet").size(), 1u);
  EXPECT_EQ(start("nein").error().message(), "Das Add-on meldet: ohne Angabe eines Grundes");
  for (const auto* id : {"stumm", "taub", "nein"}) EXPECT_FALSE(running(id)) << id;
}

TEST_F(AddonHostTest, StartRefusals) {
  const auto addon = add({.id = "ohne"});
  std::filesystem::remove(addon / "run.sh");
  EXPECT_EQ(start("ohne").error().message(), "Die Programmdatei run.sh fehlt.");
  // A directory of that name must count as a missing program too, so existence alone is not
  // enough.
  std::filesystem::create_directory(addon / "run.sh");
  EXPECT_EQ(start("ohne").error().message(), "Die Programmdatei run.sh fehlt.");
  // The capital letter breaks the rule for ids, so this start fails before any file matters.
  // "fehlt" is a valid id without a folder and gets as far as reading addon.json.
  EXPECT_TRUE(start("Ohne").error().message().starts_with("Die Kennung darf nur"));
  EXPECT_TRUE(start("fehlt").error().message().starts_with("addon.json nicht lesbar: "));
}

// While the host waits for a reply, it logs free text and replies with a number it didn't ask for,
// such as 99999, and reads on until the right one comes.
TEST_F(AddonHostTest, FreeTextAndForeignRepliesAreSkipped) {
  add({.id = "plaudert", .behaviour = "chatty"});
  ASSERT_EQ(started(start("plaudert")), "");
  auto reply = request("plaudert", "view.render");
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_TRUE(reply->view);
  EXPECT_FALSE(logs.with_message(identifying("Hallo vom Add-on"), "zarvo_voice_lib::addons::host").empty());
  EXPECT_FALSE(logs.with_message(identifying(R"({"id": 99999, "ok": true})")).empty());
}

// No later exchange could work with an add-on whose output ended or broke:
// it is stopped, so it no longer counts as running and the next sync
// starts it afresh.
TEST_F(AddonHostTest, BrokenExchangesStopTheAddOnSoThatItCanBeStartedAgain) {
  add({.id = "absturz", .behaviour = "crash"});
  add({.id = "lang", .behaviour = "long"});
  ASSERT_EQ(started(start("absturz")), "");
  ASSERT_EQ(started(start("lang")), "");
  // The first request meets the ended output and removes the add-on; the same request again then
  // finds nothing running, hence the two different messages.
  EXPECT_EQ(request("absturz", "view.render").error().message(), "Das Add-on hat sich beendet.");
  EXPECT_FALSE(running("absturz"));
  EXPECT_EQ(request("absturz", "view.render").error().message(), "Das Add-on absturz läuft nicht.");
  EXPECT_TRUE(request("lang", "view.render").error().message().starts_with("Die Ausgabe des Add-ons brach ab: "));
  EXPECT_FALSE(running("lang"));
  // One stop for each of the two broken add-ons. The repeated request to "absturz" adds none, as
  // it was already gone.
  EXPECT_EQ(logs.with_message("Add-on gestoppt, seine Verbindung ist gestört").size(), 2u);
  ASSERT_EQ(started(start("lang")), "") << "started again as a sync would";
  EXPECT_TRUE(running("lang"));
  EXPECT_EQ(request("keins", "view.render").error().message(), "Das Add-on keins läuft nicht.");
}

// A line that is not UTF-8 spoils the exchange it came in, nothing more: the
// output is still in step, and the add-on keeps running and answering.
TEST_F(AddonHostTest, ALineThatIsNotUtf8FailsItsExchangeOnly) {
  add({.id = "wirr", .behaviour = "garbled"});
  ASSERT_EQ(started(start("wirr")), "");
  // The message begins like that of the overlong line in the test above, yet the add-on stays. The
  // error text alone therefore doesn't tell whether an add-on was stopped.
  const auto first = request("wirr", "view.render");
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().message().starts_with("Die Ausgabe des Add-ons brach ab: ")) << first.error().message();
  EXPECT_TRUE(running("wirr"));
  const auto second = request("wirr", "view.render");
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_TRUE(second->view);
  EXPECT_TRUE(logs.with_message("Add-on gestoppt, seine Verbindung ist gestört").empty());
}

// The add-on that crashes on the event is started first, and its failure must neither end the
// delivery nor turn up in its result.
TEST_F(AddonHostTest, ABrokenSubscriberIsStoppedAndTheOthersStillHearTheEvent) {
  add({.id = "absturz", .behaviour = "crash"});
  const auto listening = add({.id = "hoert"});
  ASSERT_EQ(started(start("absturz")), "");
  ASSERT_EQ(started(start("hoert")), "");
  EXPECT_EQ(deliver("recording.started"), std::nullopt);
  EXPECT_FALSE(running("absturz"));
  EXPECT_TRUE(running("hoert"));
  // Nothing has been stopped yet, so the last request is the event and not a shutdown.
  EXPECT_EQ(testing::test_addon_requests(listening).back().at("event"), "recording.started");
}

// Three add-ons take one role each: "andere" has not subscribed to either event sent here, "fragt"
// answers with a mode, and "traege" answers too late. The late one costs a warning, while the mode
// of the other still comes back.
TEST_F(AddonHostTest, DeliveryGoesToSubscribersAndTakesTheFirstMode) {
  const auto deaf_to_stop = add({.id = "andere", .events = {"recording.stopped"}});
  add({.id = "fragt", .behaviour = "prompt"});
  add({.id = "traege", .behaviour = "slow"});
  for (const auto* id : {"andere", "fragt", "traege"}) ASSERT_EQ(started(start(id)), "") << id;
  EXPECT_EQ(deliver("recording.started"), "prompt");
  // The payload's fields are put beside "event" at the top level of the request. The blanks around
  // the text and the null language show that the values pass through unchanged.
  EXPECT_EQ(deliver("transcript.final", R"({"text":" Hallo ","language":null,"words":1})"), std::nullopt);
  const auto warned = logs.with_message("Add-on hat nicht reagiert", "zarvo_voice_lib::addons::host");
  // Two deliveries, two warnings: a missed deadline is reported anew for each event.
  ASSERT_EQ(warned.size(), 2u);
  EXPECT_EQ(warned[0].field("addon")->value, "traege");
  EXPECT_EQ(warned[0].field("ereignis")->value, "recording.started");
  EXPECT_EQ(warned[0].field("error")->value,
            "Das Add-on traege hat auf „recording.started“ nicht rechtzeitig geantwortet.");
  // Only "init": the other events are not on its list.
  EXPECT_EQ(testing::test_addon_requests(deaf_to_stop).size(), 1u);
  const auto final_request = testing::test_addon_requests(folder.path() / "fragt").back();
  EXPECT_EQ(final_request.at("text"), " Hallo ");
  EXPECT_TRUE(final_request.at("language").is_null());
}

TEST_F(AddonHostTest, OneDeadlineCoversWritingTheRequestAndReadingItsReply) {
  add({.id = "klemmt", .behaviour = "stuck"});
  ASSERT_EQ(started(start("klemmt")), "");
  // Far more than a pipe holds: the write itself has to give up.
  const nlohmann::json payload = {{"text", std::string(1 << 20, 'x')}};
  auto reply = testing::run_task(runtime, host->request("klemmt", "transcript.final", settings.config, payload));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "Das Add-on klemmt hat auf „transcript.final“ nicht rechtzeitig geantwortet.");
  EXPECT_FALSE(running("klemmt")) << "half a request in its input would garble the next one";
}

// Unlike in the test above, the request was written completely, so the add-on's input is in order
// and it may keep running after the timeout.
TEST_F(AddonHostTest, AReplyAfterItsDeadlineIsSkippedByTheNextExchange) {
  add({.id = "spaet", .behaviour = "late"});
  ASSERT_EQ(started(start("spaet")), "");
  // Init was number 1, so this request is 2 and the next one 3. The answer to 2 arrives while the
  // host waits for 3, and has to be passed over.
  EXPECT_EQ(request("spaet", "view.render").error().message(),
            "Das Add-on spaet hat auf „view.render“ nicht rechtzeitig geantwortet.");
  auto next = request("spaet", "view.render");
  ASSERT_TRUE(next) << next.error().message();
  EXPECT_TRUE(next->view);
  const auto records = logs.records();
  // Add-on output is logged with identifying marks, which have to come off before the start of the
  // line can be compared. One hit means that the late reply was logged as a stray line exactly
  // once.
  EXPECT_EQ(std::ranges::count_if(
                records,
                [](const log::Record& r) { return without_identifying_marks(r.message).starts_with(R"({"id":2,)"); }),
            1);
}

TEST_F(AddonHostTest, NoEventOvertakesTheInitReply) {
  const auto addon = add({.id = "zoegert", .behaviour = "slow-init"});
  // Spawned with a future instead of start(), which would return only after the reply to "init",
  // too late to send an event in between.
  auto starting = asio::co_spawn(asio::make_strand(runtime.context()), host->start_addon_process("zoegert", settings),
                                 asio::use_future);
  // The add-on has read "init" and takes its time to answer.
  ASSERT_TRUE(testing::wait_until([&] {
    std::error_code error;
    // Until the add-on writes its first request the file is missing, and file_size then returns
    // the largest possible number, which is above 0. Only the check of `error` keeps that from
    // ending the wait.
    return std::filesystem::file_size(addon / "requests.jsonl", error) > 0 && !error;
  }));
  // Sent while "init" is still unanswered: the delivery has to wait for that reply, and the order
  // of the recorded requests below shows that it did.
  EXPECT_EQ(deliver("recording.started"), std::nullopt);
  ASSERT_EQ(started(starting.get()), "");
  const auto requests = testing::test_addon_requests(addon);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].at("event"), "init");
  EXPECT_EQ(requests[1].at("event"), "recording.started");
  EXPECT_TRUE(logs.with_message("Add-on hat nicht reagiert").empty());
}

TEST_F(AddonHostTest, AnAddOnThatIgnoresTheShutdownIsEnded) {
  add({.id = "stur", .behaviour = "stubborn"});
  ASSERT_EQ(started(start("stur")), "");
  stop("stur");
  // The abort is logged in place of "Add-on beendet", not in addition to it, which is why that
  // message is counted as zero at the end, even after the second stop.
  EXPECT_EQ(logs.with_message("Add-on abgebrochen, es hat nicht von selbst geendet").size(), 1u);
  stop("stur");  // not in the table: nothing happens
  EXPECT_EQ(logs.with_message("Add-on beendet").size(), 0u);
}

}  // namespace
}  // namespace zarvo::addons
