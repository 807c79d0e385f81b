// Whole post-processing runs with the command-line providers, stand-in
// scripts in the tools' place: the history entry, the pre-warmed process and
// its refill, the warm-up at recording start, and runs dropped midway.
#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>
#include <nlohmann/json.hpp>

#include <fstream>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "llm/llm_clients.hpp"
#include "llm/vorwaermen.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "support/stand_in_tools.hpp"
#include "support/waiting.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

// Differs from the dictated "hallo welt" in its capitals and full stop, so a test can tell an
// accepted answer from the raw text.
const std::string kAnswers =
    "cat > /dev/null\n"
    R"(echo '{"event":"result","result":{"status":"SUCCESS","response":"Hallo Welt."}}')"
    "\n";

// Drives the clients as a whole, so the history entry, the log messages and the refill of the slot
// can be checked together. The settings go along with each call, which lets a test change them
// after the clients exist.
class WerkzeugNachbearbeitung : public testing::StandInTools {
 protected:
  void SetUp() override {
    StandInTools::SetUp();
    settings.mode = core::ProcessingMode::ai_enhanced;
    settings.gemini.enabled = true;
    settings.gemini.keep_cli_warm = true;
    settings.gemini.provider = core::Anbieter::antigravity;
    clients = llm_clients_erstellen(
        {.store = std::make_shared<platform::MemoryCredentialStore>(), .executor = runtime.executor()});
  }
  void TearDown() override {
    run_task(runtime, [&]() -> asio::awaitable<void> {
      // A background heating may still be at work on the slot, so it is emptied under the lock,
      // and before the base fixture is torn down.
      auto guard = co_await slot().lock.lock();
      slot().inhalt.reset();
    }());
    StandInTools::TearDown();
  }

  VorheizSlot& slot() const { return clients->vorgeheizt(); }
  // One complete run on "hallo welt" with the settings as they stand. It returns when the run is
  // over, including the refill of the slot.
  Nachbearbeitung dictate(Auftrag auftrag = Auftrag::Korrektur) {
    return run_task(runtime, clients->nachbearbeiten_diktat("hallo welt", settings, auftrag));
  }
  void heat(std::optional<std::chrono::steady_clock::duration> max_alter = std::nullopt) {
    run_task(runtime, antigravity_vorheizen(max_alter, slot(), settings));
  }
  // The pid of the slot's process, 0 when it is empty; read under its lock.
  int warm_pid() {
    return run_task(runtime, [&]() -> asio::awaitable<int> {
      auto guard = co_await slot().lock.lock();
      co_return slot().inhalt ? slot().inhalt->prozess.pid() : 0;
    }());
  }
  // Parsing throws on malformed JSON, so a broken entry fails the test here.
  static nlohmann::json entry_of(const Nachbearbeitung& result) { return nlohmann::json::parse(result.eintrag.json); }

  core::Settings settings = core::default_settings();
  std::shared_ptr<LlmClients> clients;
};

TEST_F(WerkzeugNachbearbeitung, CodexAnswersWithTheLongTimeLimitAndNoWay) {
  settings.gemini.provider = core::Anbieter::codex;
  tool("codex",
       "cat > /dev/null\n"
       R"(echo '{"type":"item.completed","item":{"type":"agent_message","text":"Hallo Welt."}}')"
       "\n");
  // The limit for a correction is twice the setting but at least 12000 ms: 4000 doubled is 8000
  // and is raised to 12000, while 6001 doubled is 12002 and stays. A prompt gets 45000 ms at the
  // same setting of 4000.
  const struct {
    Auftrag auftrag;
    std::uint32_t timeout_ms;
    double zeitlimit_ms;
  } rows[] = {{Auftrag::Korrektur, 4000, 12000}, {Auftrag::Prompt, 4000, 45000}, {Auftrag::Korrektur, 6001, 12002}};
  for (const auto& row : rows) {
    settings.gemini.timeout_ms = row.timeout_ms;
    const auto result = dictate(row.auftrag);
    EXPECT_EQ(result.ausgang, Ausgang::uebernommen);
    EXPECT_EQ(result.text, "Hallo Welt.");
    const auto entry = entry_of(result);
    EXPECT_EQ(entry["anbieter"], "codex");
    EXPECT_EQ(entry["zeitlimitMs"], row.zeitlimit_ms);
    // Codex has no pre-warmed process, so there is no way to name. The entry is const and a const
    // lookup needs its key to exist: both keys are written as null, not left out.
    EXPECT_EQ(entry["weg"], nullptr);
    EXPECT_EQ(entry["angenommenNachMs"], nullptr);
  }
}

// The pre-warmed process writes its first line after 4 s, past the 3 s
// window: the same tool started anew serves the request within what is
// left of the 12 s limit.
TEST_F(WerkzeugNachbearbeitung, ASilentWarmProcessIsRetriedColdAndTheSlotRefilled) {
  tool("agy", recording("cat > /dev/null\nsleep 4\n"
                        R"(echo '{"event":"result","result":{"status":"SUCCESS","response":"Hallo Welt."}}')"
                        "\n"));
  heat();
  const int warm = warm_pid();
  ASSERT_NE(warm, 0);
  // Started after the heating, so that the counts below cover the run alone.
  log::LogCapture logs;
  // About 3 s pass on the silent process and 4 s on the new one, which waits just as long before
  // its line: 7 s of the 12 s.
  const auto result = dictate();
  EXPECT_EQ(result.ausgang, Ausgang::uebernommen);
  EXPECT_EQ(result.text, "Hallo Welt.");
  const auto entry = entry_of(result);
  EXPECT_EQ(entry["weg"], "stumm_dann_kalt");
  EXPECT_EQ(entry["zeitlimitMs"], 12000.0) << "the shortened retry keeps the run's limit";
  // The warm process gave no line within its window, so the figure stems from the cold attempt.
  EXPECT_TRUE(entry["angenommenNachMs"].is_number());
  EXPECT_EQ(logs.with_message("Antigravity: vorgeheizter Prozess", kLlmLogTarget).size(), 1u);
  const auto silent = logs.with_message("Vorgeheizter Antigravity blieb stumm, kalter Versuch", kLlmLogTarget);
  ASSERT_EQ(silent.size(), 1u);
  // Silence of a warm process is an expected turn that the retry makes good, hence info and not a
  // warning.
  EXPECT_EQ(silent[0].level, log::Level::info);
  EXPECT_EQ(logs.with_message("Antigravity bleibt stumm", kAntigravityLogTarget).size(), 1u);
  // Refilled before the run returned: warm, cold, refill.
  const int refilled = warm_pid();
  EXPECT_NE(refilled, 0);
  EXPECT_NE(refilled, warm);
  // The spawn is done when the run returns, but the script notes its start itself a moment later,
  // so the count is awaited.
  EXPECT_TRUE(testing::wait_until([&] { return starts() == 3; })) << starts();
}

TEST_F(WerkzeugNachbearbeitung, AFailedRequestRefillsTheSlotToo) {
  // It refuses while the note ".deny" is there, looked at once the request
  // has come.
  tool("agy", recording("cat > /dev/null\n"
                        "if [ -e \"$ZARVO_RECORD.deny\" ]; then\n"
                        R"(  echo '{"event":"result","result":{"status":"DENIED"}}')"
                        "\nelse\n"
                        R"(  echo '{"event":"result","result":{"status":"SUCCESS","response":"Hallo Welt."}}')"
                        "\nfi\n"));
  std::ofstream(record().string() + ".deny");
  log::LogCapture logs;
  // Nothing was heated before, so this run starts cold, and the process found afterwards can only
  // come from the refill.
  const auto result = dictate();
  EXPECT_EQ(result.ausgang, Ausgang::verworfen);
  // A refused request costs the user nothing: the dictated text comes back unchanged.
  EXPECT_EQ(result.text, "hallo welt");
  EXPECT_EQ(entry_of(result)["weg"], "kalt");
  EXPECT_EQ(logs.with_message("Antigravity: kalter Start", kLlmLogTarget).size(), 1u);
  EXPECT_NE(warm_pid(), 0);

  // The next one takes that process.
  std::filesystem::remove(record().string() + ".deny");
  // The refilled process was started while the note still existed. It answers now because it looks
  // for the note only after its input has ended.
  const auto warm = dictate();
  EXPECT_EQ(warm.text, "Hallo Welt.");
  EXPECT_EQ(entry_of(warm)["weg"], "vorgeheizt");
}

TEST_F(WerkzeugNachbearbeitung, TheWarmUpAtRecordingStartRenewsAProcessOf120Seconds) {
  tool("agy", recording(kAnswers));
  heat();
  const int first = warm_pid();
  // Moves the noted start time back instead of waiting. The slot must hold a process, since its
  // content is used without a check.
  const auto age_by = [&](std::chrono::seconds age) {
    run_task(runtime, [&]() -> asio::awaitable<void> {
      auto guard = co_await slot().lock.lock();
      slot().inhalt->gestartet = std::chrono::steady_clock::now() - age;
    }());
  };
  log::LogCapture logs;
  // One second below the bound: the process stays, provided the warm-up looks at it within that
  // second.
  age_by(119s);
  run_task(runtime, nachbearbeiter_vorwaermen(clients->zugang(), settings));
  EXPECT_EQ(warm_pid(), first);
  // The same process set to exactly 120 s, which already counts as too old.
  age_by(120s);
  run_task(runtime, nachbearbeiter_vorwaermen(clients->zugang(), settings));
  EXPECT_NE(warm_pid(), first);
  const auto replaced = logs.with_message("Vorgeheizter Antigravity wird ersetzt", kLlmLogTarget);
  ASSERT_EQ(replaced.size(), 1u);
  // The age is logged in whole seconds.
  EXPECT_EQ(replaced[0].field("alter_s")->value, "120");
  // A request takes a process of any age.
  age_by(600s);
  // Age matters only for the warm-up. A dictation takes what is in the slot, since even an old
  // process spares it the cold start.
  EXPECT_EQ(entry_of(dictate())["weg"], "vorgeheizt");
}

TEST_F(WerkzeugNachbearbeitung, TheSlotStaysEmptyUnlessTheToolIsWantedAndThere) {
  log::LogCapture logs;
  heat();
  EXPECT_EQ(warm_pid(), 0);
  EXPECT_TRUE(logs.records().empty()) << "no tool, no message";

  tool("agy", recording(kAnswers));
  settings.gemini.enabled = false;
  heat();
  EXPECT_EQ(warm_pid(), 0) << "post-processing off";
  settings.gemini.enabled = true;
  settings.mode = core::ProcessingMode::local;
  heat();
  EXPECT_NE(warm_pid(), 0) << "the mode plays no part";
  const auto started = logs.with_message("Antigravity vorgeheizt", kLlmLogTarget);
  // One message for one start: the attempt with post-processing switched off has left none.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].level, log::Level::info);

  // Truncating keeps the execute bit, so the file is still found as a tool, but its interpreter
  // does not exist and the start fails.
  std::ofstream(bin() / "agy", std::ios::trunc) << "#!/nonexistent/sh\n";
  // The running process would otherwise fit and stay, and no new start would be tried.
  settings.gemini.antigravity_model = "anderes";
  heat();
  // The old process is given up even though its successor could not be started.
  EXPECT_EQ(warm_pid(), 0);
  const auto failed = logs.with_message("Antigravity liess sich nicht vorheizen", kLlmLogTarget);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].level, log::Level::warn);
}

TEST_F(WerkzeugNachbearbeitung, TheBackgroundTasksKeepTheSlot) {
  tool("agy", recording(kAnswers));
  log::LogCapture logs;
  // The calls in this test only set off background work and return at once, so each effect is
  // awaited through the slot.
  clients->vorheizen_beim_start(settings);
  EXPECT_TRUE(testing::wait_until([&] { return warm_pid() != 0; })) << "at the start";
  // A copy, so that the unchanged settings can fill the slot again at the end.
  auto saved = settings;
  saved.gemini.provider = core::Anbieter::codex;
  clients->spawn(saved);
  EXPECT_TRUE(testing::wait_until([&] { return warm_pid() == 0; })) << "after saving another provider";
  EXPECT_EQ(logs.with_message("Vorgeheizter Antigravity beendet, wird nicht mehr gebraucht", kLlmLogTarget).size(), 1u);
  clients->vorheizen_nach_diktat(settings);
  EXPECT_TRUE(testing::wait_until([&] { return warm_pid() != 0; })) << "after a skipped post-processing";
}

TEST_F(WerkzeugNachbearbeitung, ADroppedRunEndsItsTool) {
  using namespace asio::experimental::awaitable_operators;
  // Each script starts a child of its own and waits for it, so ending the tool has to reach more
  // than one process. Neither script ever answers.
  tool("codex", recording("sleep 60 &\nwait\n"));
  tool("agy", recording("sleep 60 &\nwait\n"));
  heat();
  log::LogCapture logs;
  for (const auto anbieter : {core::Anbieter::codex, core::Anbieter::antigravity}) {
    settings.gemini.provider = anbieter;
    const auto dropped = run_task(runtime, [&]() -> asio::awaitable<bool> {
      // The || cancels the side that is still running when the other finishes. Index 1 is the
      // sleep, so a true result means that the run was cut off after 500 ms and did not end by
      // itself.
      const auto winner =
          co_await (clients->nachbearbeiten_diktat("hallo", settings, Auftrag::Korrektur) || runtime::sleep_for(500ms));
      co_return winner.index() == 1;
    }());
    EXPECT_TRUE(dropped);
  }
  EXPECT_EQ(warm_pid(), 0) << "the taken process does not go back";
  // Skipped, the run ends silently: the cut-off output is no answer to judge.
  EXPECT_TRUE(logs.with_message("nicht verwendbar, Rohtext gilt").empty());
  EXPECT_TRUE(logs.with_message("Antwort verworfen, Rohtext gilt").empty());
  // A dropped run leaves no entry in the history.
  EXPECT_TRUE(clients->verlauf().auslesen().empty());
}

}  // namespace
}  // namespace zarvo::llm
