// The command-line providers against small scripts standing in for the
// tools: what they are started with, what they are sent, how their output,
// silence and deaths are taken, and that none outlives its test.
#include <gtest/gtest.h>
#include <signal.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <chrono>
#include <fstream>
#include <thread>

#include "base/log.hpp"
#include "llm/antigravity.hpp"
#include "llm/antigravity_route.hpp"
#include "llm/antigravity_vorheizen.hpp"
#include "llm/codex_lauf.hpp"
#include "llm/codex_limits.hpp"
#include "llm/systemanweisung.hpp"
#include "llm/werkzeug.hpp"
#include "support/child_processes.hpp"
#include "support/stand_in_tools.hpp"
#include "support/waiting.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

// Flattens the variant to one string so that a table row can state its result as text. Only errors
// of kind gemini carry their detail, as in "gemini:Antigravity: DENIED"; the others give the bare
// code, such as "gemini_unreachable".
std::string outcome(const std::variant<std::string, AppError, Stumm>& antwort) {
  if (const auto* text = std::get_if<std::string>(&antwort)) return "ok:" + *text;
  if (const auto* error = std::get_if<AppError>(&antwort)) {
    return std::string(error->code()) + (error->kind() == ErrorKind::gemini ? ":" + error->detail() : "");
  }
  return "stumm";
}

// Adds the spawn-and-ask step for Antigravity; the Codex tests need none, since codex_anfragen
// takes the path and starts the tool itself.
class WerkzeugLaufTest : public testing::StandInTools {
 protected:
  // Spawns a new process and puts one request to it, the way a pre-warmed process is used but
  // without a slot. A stumm_nach of nullopt sets no silence window, so silence then ends in
  // "gemini_unreachable" instead of "stumm".
  AntigravityLauf ask_agy(const std::filesystem::path& pfad, std::chrono::milliseconds zeitlimit,
                          std::optional<std::chrono::milliseconds> stumm_nach) {
    auto prozess = antigravity_starten(runtime.executor(), pfad, std::nullopt);
    // Thrown, not asserted: a fatal gtest assertion needs a function returning void, and going on
    // would dereference an empty result.
    if (!prozess) throw std::runtime_error(prozess.error().detail());
    return run_task(runtime, antigravity_anfragen(zeitlimit, stumm_nach, std::move(*prozess), "Prompt", "Text"));
  }
};

// Spliced between single quotes into shell scripts, so the text must not contain a single quote
// itself.
const std::string kAgent = R"({"type":"item.completed","item":{"type":"agent_message","text":"Gut so."}})";

TEST_F(WerkzeugLaufTest, FindingTakesOnlyExecutableFilesInOrder) {
  std::filesystem::create_directories(bin() / "second");
  // The search has to get past a quoted entry and the empty one between the two colons before it
  // reaches "second".
  env.set("PATH", "\"" + bin().string() + "\"::" + (bin() / "second").string());
  std::filesystem::create_directories(bin() / "codex");  // a folder is no hit
  const auto second = testing::write_script(bin() / "second", "codex", "");
  EXPECT_EQ(codex_finden(), second);
  // A stream creates the file without the execute bit, so the name matches but the file cannot be
  // run.
  std::ofstream(bin() / "agy") << "not executable";
  EXPECT_EQ(antigravity_finden(), std::nullopt);
  // This folder is not on PATH; it is looked at as a further place for agy, and the folder alone,
  // still without the program, is no hit.
  const auto own_folder = local() / "agy" / "bin";
  std::filesystem::create_directories(own_folder);
  EXPECT_EQ(antigravity_finden(), std::nullopt);
  const auto installed = testing::write_script(own_folder, "agy", "");
  EXPECT_EQ(antigravity_finden(), installed);
}

// A relative entry names a folder below wherever the program was started.
TEST_F(WerkzeugLaufTest, RelativePathEntriesAreNotSearched) {
  // The working directory belongs to the whole test process, so it is put back before the result
  // is judged and before other tests rely on it.
  const auto earlier = std::filesystem::current_path();
  std::filesystem::current_path(bin());
  std::filesystem::create_directories(bin() / "werkzeuge");
  testing::write_script(bin() / "werkzeuge", "codex", "");
  // Seen from bin(), both entries lead to a codex that could be run. A result of nullopt therefore
  // means that they were skipped, not that there was nothing to find.
  env.set("PATH", "werkzeuge:./werkzeuge");
  const auto found = codex_finden();
  std::filesystem::current_path(earlier);
  EXPECT_EQ(found, std::nullopt);
}

// The candidates are added from the lowest rank to the highest, and each new one has to win over
// those already there: the wrapper on PATH, any vendor folder, "codex", "bin", then the configured
// prefix. Adding them in another order would prove less.
TEST_F(WerkzeugLaufTest, CodexIsFirstTheNativeProgramOfAGlobalNpmInstallation) {
  const auto wrapper = tool("codex", "");
  EXPECT_EQ(codex_finden(), wrapper);
  // The place of the native program below an npm prefix, fixed here to 64-bit x86 Linux.
  const auto vendor = [](const std::filesystem::path& prefix) {
    return prefix / "lib/node_modules/@openai/codex/node_modules/@openai/codex-linux-x64/vendor" /
           "x86_64-unknown-linux-musl";
  };
  // bin() is "<root>/bin", so "<root>" is the prefix its npm would use.
  const auto beside_path = vendor(root.path());
  std::filesystem::create_directories(beside_path / "release");
  const auto listed = testing::write_script(beside_path / "release", "codex", "");
  EXPECT_EQ(codex_finden(), listed) << "any folder of the vendor folder";
  std::filesystem::create_directories(beside_path / "codex");
  const auto in_codex = testing::write_script(beside_path / "codex", "codex", "");
  EXPECT_EQ(codex_finden(), in_codex);
  std::filesystem::create_directories(beside_path / "bin");
  // A file in the folder of higher rank that cannot be run must not hide the one in "codex"; once
  // it is replaced by a script, "bin" wins.
  std::ofstream(beside_path / "bin" / "codex") << "not executable";
  EXPECT_EQ(codex_finden(), in_codex);
  const auto in_bin = testing::write_script(beside_path / "bin", "codex", "");
  EXPECT_EQ(codex_finden(), in_bin);

  const auto prefix = root.path() / "npm-global";
  env.set("NPM_CONFIG_PREFIX", prefix.string());
  std::filesystem::create_directories(vendor(prefix) / "codex");
  // Put into "codex" on purpose, although the other prefix has a program in "bin": the order of
  // the prefixes counts before the order of the folders.
  const auto configured = testing::write_script(vendor(prefix) / "codex", "codex", "");
  EXPECT_EQ(codex_finden(), configured) << "npm's own prefix comes first";
}

TEST_F(WerkzeugLaufTest, CodexGetsItsCommandLineAndPromptAndAnswers) {
  // The cat returns only at the end of its input, so the script answers only if the sender closes
  // stdin after the prompt. The line "kein json" has to be passed over without ending the run.
  const auto pfad = tool("codex", recording("cat > \"$ZARVO_RECORD.stdin\"\necho 'kein json'\necho '" + kAgent +
                                            "'\necho '{\"type\":\"turn.completed\"}'\n"));
  const auto answer = run_task(
      runtime, codex_anfragen({pfad, Auftrag::Korrektur, "hallo welt", std::nullopt, std::string(" gpt-5 "), 5000ms}));
  EXPECT_EQ(answer, std::string("Gut so."));
  const auto folder = roaming() / "de.zarvo.voice" / "codex";
  // One argument per line. The model was given as " gpt-5 " and arrives trimmed, and the closing
  // "-" stands where a prompt would, since the prompt goes through stdin.
  EXPECT_EQ(note(".args"),
            "exec\n--json\n--color\nnever\n--sandbox\nread-only\n--skip-git-repo-check\n--ephemeral\n-c\n"
            "model_reasoning_effort=\"low\"\n-C\n" +
                folder.string() + "\n-m\ngpt-5\n-\n");
  // The tool keeps the caller's working directory; the provider's folder reaches it only through
  // -C. Antigravity differs here and is started inside its folder.
  EXPECT_EQ(note(".pwd"), std::filesystem::current_path().string() + "\n");
  EXPECT_EQ(note(".stdin"),
            systemanweisung(Auftrag::Korrektur, std::nullopt) + "\n\nZu überarbeitender Text:\nhallo welt\n");
}

TEST_F(WerkzeugLaufTest, CodexStopsReadingAtTheEndOfTheTurnAndEndsTheTool) {
  // The script stays alive for 60 s after its last line, so waiting for the end of its output
  // would run into the 10 s limit.
  const auto pfad = tool("codex", "cat > /dev/null\necho '" + kAgent +
                                      "'\necho '{\"type\":\"turn.completed\"}'\n"
                                      "sleep 60\n");
  // Were the reading not to stop there, the tool's silence would end the
  // run at its limit, without the answer.
  const auto answer =
      run_task(runtime, codex_anfragen({pfad, Auftrag::Korrektur, "x", std::nullopt, std::nullopt, 10000ms}));
  EXPECT_EQ(answer, std::string("Gut so."));
}

TEST_F(WerkzeugLaufTest, CodexSilentIsUnreachableAfterTheLimitAndStartFailuresAreNamed) {
  // It neither reads nor writes, so only the 300 ms limit can end the run.
  const auto pfad = tool("codex", "sleep 60\n");
  const auto silent =
      run_task(runtime, codex_anfragen({pfad, Auftrag::Korrektur, "x", std::nullopt, std::nullopt, 300ms}));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().kind(), ErrorKind::gemini_unreachable);

  // The path is handed over directly, without codex_finden, so the failure comes from the start
  // itself. Its detail opens with a fixed sentence, followed by the cause.
  const auto missing = run_task(
      runtime, codex_anfragen({bin() / "missing", Auftrag::Korrektur, "x", std::nullopt, std::nullopt, 300ms}));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().detail().starts_with("Codex liess sich nicht starten: ")) << missing.error().detail();
}

// Puts the same request to a differently behaving tool in each row and compares the answer and
// whether the tool counted as having accepted the request.
TEST_F(WerkzeugLaufTest, AntigravityRequestTable) {
  struct Row {
    const char* name;
    std::string body;
    std::string expected;
    // Whether angenommen_nach is set. The first line of output sets it, even one that is no JSON;
    // a tool that ends without a line leaves it empty and gets a message of its own.
    bool angenommen;
  };
  const std::string result = R"({"event":"result","result":{"status":"SUCCESS","response":"Fertig."}})";
  // The scripts that sleep 60 s split the cases: after a result the rest is not waited for, after
  // a mere "init" the limit strikes. In the error rows, status "X" with error "nein" gives
  // "Antigravity: nein", while "DENIED" without an error text falls back to the status.
  const Row rows[] = {
      {"init then result", "echo '{\"event\":\"init\"}'\necho '" + result + "'\n", "ok:Fertig.", true},
      {"first line already the result, later lines unread", "echo '" + result + "'\necho nachher\nsleep 60\n",
       "ok:Fertig.", true},
      {"no JSON first line still counts", "echo hallo\necho '" + result + "'\n", "ok:Fertig.", true},
      {"result without result member", "echo '{\"event\":\"result\"}'\n",
       "gemini:Antigravity hat kein Ergebnis gemeldet. Ist die Anmeldung noch gültig?", true},
      {"another status without error",
       R"(echo '{"event":"result","result":{"status":"DENIED"}}')"
       "\n",
       "gemini:Antigravity: DENIED", true},
      {"error text wins",
       R"(echo '{"event":"result","result":{"status":"X","error":"nein"}}')"
       "\n",
       "gemini:Antigravity: nein", true},
      {"lines but no result", "echo a\necho b\n",
       "gemini:Antigravity hat kein Ergebnis gemeldet. Ist die Anmeldung noch gültig?", true},
      {"ends before any line", "exit 0\n", "gemini:Antigravity hat den Auftrag nicht angenommen.", false},
      {"silent past the limit after a line", "echo '{\"event\":\"init\"}'\nsleep 60\n", "gemini_unreachable", true},
  };
  for (const auto& row : rows) {
    const auto pfad = tool("agy", recording("cat > \"$ZARVO_RECORD.stdin\"\n" + row.body));
    // No silence window, so the last row shows the plain limit of 1500 ms: a line came, the result
    // did not, and the outcome is "gemini_unreachable".
    const auto lauf = ask_agy(pfad, 1500ms, std::nullopt);
    EXPECT_EQ(outcome(lauf.antwort), row.expected) << row.name;
    EXPECT_EQ(lauf.angenommen_nach.has_value(), row.angenommen) << row.name;
  }
  // The notes are those of the last row, which is enough because the rows differ only in what the
  // script does after reading. The request is a single line closed by a newline.
  EXPECT_EQ(note(".stdin"), antigravity_anfragezeile("Prompt", "Text") + "\n");
  EXPECT_EQ(note(".args"),
            "-p=\n--input-format\nstream-json\n--output-format\nstream-json\n--sandbox\n--effort\nlow\n");
  EXPECT_EQ(note(".env"), "true\n");
  EXPECT_EQ(note(".pwd"), (roaming() / "de.zarvo.voice" / "agy").string() + "\n");
}

// The silence window scaled down: 300 ms window, 1200 ms limit, the first
// line after 400 ms.
TEST_F(WerkzeugLaufTest, ALateFirstLineIsSilentWarmButServesCold) {
  // The input is read to its end before the 0.4 s begin, so the delay counts from the request, not
  // from the start of the process.
  const auto pfad = tool("agy",
                         "cat > /dev/null\nsleep 0.4\n"
                         R"(echo '{"event":"result","result":{"status":"SUCCESS","response":"spät"}}')"
                         "\n");
  // The line due at 400 ms misses the 300 ms window although the limit would allow it; with a
  // window of 2000 ms the same line is in time.
  EXPECT_EQ(outcome(ask_agy(pfad, 1200ms, 300ms).antwort), "stumm");
  EXPECT_EQ(outcome(ask_agy(pfad, 1200ms, 2000ms).antwort), "ok:spät");
  // The window is cut to the 300 ms limit. When both run out together, the outcome is "stumm" and
  // not "gemini_unreachable", so a caller can still tell that no line came at all.
  EXPECT_EQ(outcome(ask_agy(pfad, 300ms, 2000ms).antwort), "stumm") << "a window above the limit is the limit";
  // A cold start knows no silence window, only the limit: 400 ms fit into 1200 ms and not into 200
  // ms. Running out of time is then final and reported as an error.
  const auto cold = run_task(runtime, antigravity_kalt_anfragen(1200ms, pfad, "P", "T", std::nullopt));
  EXPECT_EQ(outcome(cold.antwort), "ok:spät");
  const auto too_short = run_task(runtime, antigravity_kalt_anfragen(200ms, pfad, "P", "T", std::nullopt));
  EXPECT_EQ(outcome(too_short.antwort), "gemini_unreachable");
  EXPECT_FALSE(too_short.angenommen_nach);
}

// Stderr is logged line by line under a cap, so a chatty tool cannot flood the log.
TEST_F(WerkzeugLaufTest, StderrIsEchoedUpToFiftyLinesThenNotedOnce) {
  log::LogCapture capture;
  // Sixty rounds, each writing an indented line and an empty one. Empty lines do not use up the
  // cap: if they did, the 50 echoed lines would end at z24 instead of z49.
  const auto pfad = tool("agy",
                         "cat > /dev/null\ni=0\nwhile [ $i -lt 60 ]; do echo \"  z$i \" >&2; echo >&2; "
                         "i=$((i+1)); done\necho '{\"event\":\"result\"}'\n");
  ask_agy(pfad, 3000ms, std::nullopt);
  // The answer can be back before stderr has been read that far, so the closing note is awaited
  // before anything is counted.
  ASSERT_TRUE(testing::wait_until([&] {
    return !capture.with_message("Weitere stderr-Zeilen bleiben ungezeigt", "zarvo_voice_lib::llm::antigravity")
                .empty();
  }));
  const auto echoed = capture.with_message("Antigravity meldet auf stderr");
  // Fatal on a mismatch, because front() and back() below need a list that is not empty.
  ASSERT_EQ(echoed.size(), 50u);
  EXPECT_EQ(echoed.front().field("zeile")->value, "z0");
  EXPECT_EQ(echoed.back().field("zeile")->value, "z49");
  EXPECT_EQ(capture.with_message("Weitere stderr-Zeilen bleiben ungezeigt").size(), 1u);
}

// Works with a slot of its own, without the clients around it, so a test decides itself when the
// slot is heated and when a request takes from it.
class VorheizenTest : public WerkzeugLaufTest {
 protected:
  // The three settings under which the slot is filled; the tests change one of them to see the
  // process replaced or ended.
  core::Settings warm_settings() const {
    core::Settings settings;
    settings.gemini.enabled = true;
    settings.gemini.keep_cli_warm = true;
    settings.gemini.provider = core::Anbieter::antigravity;
    return settings;
  }
  // The slot is a member and would otherwise hold its process until the fixture is destroyed,
  // which is after the base TearDown has run.
  void TearDown() override {
    slot.inhalt.reset();
    WerkzeugLaufTest::TearDown();
  }
  // The stand-ins note their start themselves, a moment after the spawn.
  bool started(std::size_t count) const {
    if (!testing::wait_until([&] { return starts() >= count; })) return false;
    // The wait above ends as soon as count is reached. This pause gives a surplus start time to be
    // noted, so that the comparison below is exact and not a minimum.
    std::this_thread::sleep_for(100ms);
    return starts() == count;
  }

  // Read without its lock in these tests: nothing works on it in the background, and run_task
  // returns only when the coroutine is done.
  VorheizSlot slot;
};

// The cat keeps a heated process alive and waiting until its input is closed, and the answer
// follows at once.
const std::string kWaitsThenAnswers =
    "cat > /dev/null\n"
    R"(echo '{"event":"result","result":{"status":"SUCCESS","response":"warm"}}')"
    "\n";

TEST_F(VorheizenTest, TwoReheatsAtOnceStartOneProcess) {
  tool("agy", recording(kWaitsThenAnswers));
  const auto settings = warm_settings();
  run_task(runtime, [&]() -> asio::awaitable<void> {
    using namespace asio::experimental::awaitable_operators;
    // The && runs both heatings together and resumes when both are done, so the second can reach
    // the slot while the first is still filling it. It has to find the first one's process and
    // leave it there.
    co_await (antigravity_vorheizen(std::nullopt, slot, settings) &&
              antigravity_vorheizen(std::nullopt, slot, settings));
  }());
  EXPECT_TRUE(started(1));
  ASSERT_TRUE(slot.inhalt);
  const auto routed =
      run_task(runtime, antigravity_route(slot, settings, *antigravity_finden(), Auftrag::Korrektur, "x", 5000ms));
  EXPECT_EQ(routed.weg, "vorgeheizt");
  EXPECT_EQ(outcome(routed.lauf.antwort), "ok:warm");
  // The route takes the process out and does not refill the slot; that is left to the caller.
  EXPECT_FALSE(slot.inhalt);
}

TEST_F(VorheizenTest, AProcessKilledFromOutsideGoesCold) {
  log::LogCapture capture;
  tool("agy", recording(kWaitsThenAnswers));
  const auto settings = warm_settings();
  run_task(runtime, antigravity_vorheizen(std::nullopt, slot, settings));
  ASSERT_TRUE(slot.inhalt);
  // The kill must not come before the script has noted its start, or the count of three at the end
  // would fall short.
  ASSERT_TRUE(started(1));
  ::kill(slot.inhalt->prozess.pid(), SIGKILL);
  // The signal is only sent by kill; the route is to meet a process that is already dead, not one
  // still dying.
  ASSERT_TRUE(testing::wait_until([&] { return testing::process_gone(slot.inhalt->prozess.pid()); }));
  const auto routed =
      run_task(runtime, antigravity_route(slot, settings, *antigravity_finden(), Auftrag::Korrektur, "x", 5000ms));
  EXPECT_EQ(routed.weg, "kalt");
  EXPECT_EQ(outcome(routed.lauf.antwort), "ok:warm");
  EXPECT_EQ(capture.with_message("Vorgeheizter Antigravity lebt nicht mehr, kalter Start").size(), 1u);
  run_task(runtime, antigravity_vorheizen(std::nullopt, slot, settings));
  EXPECT_TRUE(slot.inhalt) << "the re-heat starts a new process";
  // The heated process, the cold start in its place, and the re-heat.
  EXPECT_TRUE(started(3));
}

TEST_F(VorheizenTest, TheSlotFollowsModelAgeAndWish) {
  log::LogCapture capture;
  tool("agy", recording(kWaitsThenAnswers));
  auto settings = warm_settings();
  // An empty slot is filled whatever the age limit; the limit only matters for a process already
  // there.
  run_task(runtime, antigravity_vorheizen(std::nullopt, slot, settings));
  run_task(runtime, antigravity_vorheizen(120s, slot, settings));
  EXPECT_TRUE(started(1)) << "a young process with the right model stays";
  // With a limit of zero every process counts as too old, which spares the test the waiting.
  run_task(runtime, antigravity_vorheizen(0s, slot, settings));
  EXPECT_TRUE(started(2)) << "an old one is replaced";
  settings.gemini.antigravity_model = "m ";
  run_task(runtime, antigravity_vorheizen(std::nullopt, slot, settings));
  EXPECT_TRUE(started(3));
  // One replacement for the age, one for the model. The first heating met an empty slot and does
  // not count.
  EXPECT_EQ(capture.with_message("Vorgeheizter Antigravity wird ersetzt").size(), 2u);

  // The slot was heated for "m " and the request wants "m". The comparison takes the settings as
  // written, so the difference of one space is enough for a cold start.
  auto other = settings;
  other.gemini.antigravity_model = "m";
  const auto routed =
      run_task(runtime, antigravity_route(slot, other, *antigravity_finden(), Auftrag::Korrektur, "x", 5000ms));
  EXPECT_EQ(routed.weg, "kalt") << "the untrimmed model differs";

  // Makes sure that a process is in the slot again, so that the change of provider has something
  // to end.
  run_task(runtime, antigravity_vorheizen(std::nullopt, slot, settings));
  settings.gemini.provider = core::Anbieter::codex;
  run_task(runtime, antigravity_vorheizen(std::nullopt, slot, settings));
  EXPECT_FALSE(slot.inhalt);
  EXPECT_EQ(capture.with_message("Vorgeheizter Antigravity beendet, wird nicht mehr gebraucht").size(), 1u);
}

TEST_F(VorheizenTest, ASilentWarmProcessIsRetriedColdWithTheShortenedLimit) {
  // The slot's process (the first start) never answers; the retry, a new
  // process, does.
  tool("agy", recording("cat > /dev/null\nif [ \"$(wc -l < \"$ZARVO_RECORD.starts\")\" -eq 1 ]; then sleep 60; fi\n"
                        R"(echo '{"event":"result","result":{"status":"SUCCESS","response":"kalt"}}')"
                        "\n"));
  const auto settings = warm_settings();
  run_task(runtime, antigravity_vorheizen(std::nullopt, slot, settings));
  // The script tells the first start from the retry by the number of noted starts, so the first
  // note has to be there before the request. That process counts once its input ends and still
  // finds 1; the retry finds 2 and skips the sleep.
  ASSERT_TRUE(started(1));
  // Of the 12 s, the silence window of 3 s is spent on the warm process, so about 9 s are left for
  // the cold one.
  const auto routed =
      run_task(runtime, antigravity_route(slot, settings, *antigravity_finden(), Auftrag::Korrektur, "x", 12000ms));
  EXPECT_EQ(routed.weg, "stumm_dann_kalt");
  EXPECT_EQ(outcome(routed.lauf.antwort), "ok:kalt");
}

TEST_F(WerkzeugLaufTest, CodexLimitsOverAppServer) {
  // A conversation of fixed order: the initialisation, the "initialized" notice, then the request
  // for the limits. The error for id 1 does not stop the client. The notice without an id and the
  // reply with the string "2" are passed over; only the number 2 matches. The closing sleep shows
  // that the client does not wait for the tool to end.
  tool("codex", recording("read init\necho \"$init\" > \"$ZARVO_RECORD.init\"\n"
                          "echo '{\"id\":1,\"error\":{\"message\":\"egal\"}}'\n"
                          "read initialized\nread limits\necho \"$limits\" > \"$ZARVO_RECORD.limits\"\n"
                          "echo '{\"method\":\"note\"}'\necho '{\"id\":\"2\",\"result\":{}}'\n"
                          "echo '{\"id\":2,\"result\":{\"rateLimits\":{\"planType\":\"pro\"}}}'\nsleep 60\n"));
  const auto limits = run_task(runtime, codex_limits_abfragen());
  ASSERT_TRUE(limits) << limits.error().message();
  EXPECT_EQ(limits->plan_type, "pro");
  EXPECT_EQ(note(".args"), "app-server\n");
  EXPECT_EQ(note(".init"), std::string(kInitialisierung) + "\n");
  EXPECT_EQ(note(".limits"), std::string(kLimitsAnfrage) + "\n");

  // It takes the first request, so that the write cannot meet a closed pipe.
  tool("codex", "read init\nexit 0\n");
  const auto ended = run_task(runtime, codex_limits_abfragen());
  ASSERT_FALSE(ended);
  // An end of output before the reply to id 2 is treated like an unreachable provider.
  EXPECT_EQ(ended.error().kind(), ErrorKind::gemini_unreachable);
}

}  // namespace
}  // namespace zarvo::llm
