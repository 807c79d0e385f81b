// The user's road from the dictation key to inserted text, through the
// program's own executable, in the private desktop of
// scripts/services/with-acceptance. One program runs per group of settings;
// each scenario asserts exactly what arrived in the target windows.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "discord/oauth.hpp"
#include "platform/linux/program_platform.hpp"
#include "support/fake_discord_client.hpp"
#include "support/waiting.hpp"

#include "acceptance/dictation_fixture.hpp"
#include "acceptance/loopback_llm.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

#include "commands/stats.hpp"
#include "stats/stats_store.hpp"

namespace zarvo::testing {
namespace {

// The scenarios that expect nothing to arrive have no event to wait for, so they let this long
// pass after the return to idle before they look.
constexpr auto kSettle = std::chrono::milliseconds(1500);

// Names no insertion method, so the program's default applies; only the reaction to a moved focus
// differs from `Pasting`.
struct FollowingTheFocus {
  static constexpr const char* json = R"({"onTargetChanged":"insert"})";
};
using PastedDictation = DictationWith<Pasting>;
using TypedDictation = DictationWith<Typing>;
using DictationFollowingTheFocus = DictationWith<FollowingTheFocus>;

TEST_F(PastedDictation, HeldKeyPutsTheSentenceIntoAGtkTextField) { dictate_into("gtk"); }
TEST_F(PastedDictation, HeldKeyPutsTheSentenceIntoXterm) { dictate_into("xterm"); }
TEST_F(PastedDictation, HeldKeyPutsTheSentenceIntoATerminalWithAPasteKey) { dictate_into("lxterminal"); }
TEST_F(TypedDictation, HeldKeyTypesTheSentenceIntoAGtkTextField) { dictate_into("gtk"); }
TEST_F(TypedDictation, HeldKeyTypesTheSentenceIntoXterm) { dictate_into("xterm"); }
TEST_F(TypedDictation, HeldKeyTypesTheSentenceIntoATerminalWithAPasteKey) { dictate_into("lxterminal"); }

// The dashboard's answer over the statistics files the program wrote.
nlohmann::json usage_stats_of(const std::filesystem::path& data_dir) {
  // Loads the files anew on each call, so a caller that polls sees what the program has saved
  // since.
  return nlohmann::json::parse(commands::get_usage_stats(*stats::StatsStore::load(data_dir)));
}

TEST_F(PastedDictation, ADictationIsInTheStatisticsFilesAndItsWordsAreCounted) {
  const TargetWindow window("gtk", "Diktatziel Statistik");
  ASSERT_TRUE(window.active());
  const auto data_dir = program().program().data_dir();
  // The day's figures follow the local calendar: a dictation across midnight
  // counts on either day, so they are compared only when the day stayed.
  const auto local_day = [] { return stats::day_key(stats::local_moment(std::chrono::system_clock::now()).day); };
  // Taken before the dictation and compared again near the end, which reveals a change of day in
  // between.
  const auto today = local_day();
  // The program and its data folder serve the whole suite, so earlier scenarios may have counted
  // already; the checks below compare against this state instead of fixed totals.
  const auto before = usage_stats_of(data_dir);
  dictate_holding_the_key();
  expect_sentence_in(window);
  // "Hallo Welt, das ist ein Test." has six words; the statistics are
  // saved right after the return to idle.
  const std::uint64_t expected = before["totalWords"].get<std::uint64_t>() + 6;
  nlohmann::json after;
  // Gives the save at least 60 s (600 rounds of 100 ms). If the total never matches, `after` keeps
  // the last answer and the expectation below reports it.
  for (int i = 0; i < 600; ++i) {
    after = usage_stats_of(data_dir);
    if (after["totalWords"] == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(after["totalWords"], expected);
  EXPECT_EQ(after["totalDictations"], before["totalDictations"].get<std::uint64_t>() + 1);
  EXPECT_GT(after["totalSpeechMs"].get<std::uint64_t>(), before["totalSpeechMs"].get<std::uint64_t>());
  const auto file = nlohmann::json::parse(std::ifstream(data_dir / "stats.json"));
  EXPECT_EQ(file["version"], 1);
  EXPECT_FALSE(std::filesystem::exists(data_dir / "word_counts.json")) << "word counting is off by default";
  // Skipping returns from the test here, so only the two comparisons by day are dropped; the
  // checks above have already run.
  if (local_day() != today) GTEST_SKIP() << "midnight fell into the dictation; the day's words are not comparable";
  EXPECT_EQ(after["wordsToday"], before["wordsToday"].get<std::uint64_t>() + 6);
  EXPECT_EQ(file["days"][today]["words"], after["wordsToday"]);
}

TEST_F(PastedDictation, ToggleKeyStartsAndEndsTheRecording) {
  const TargetWindow window("gtk", "Diktatziel Umschalten");
  ASSERT_TRUE(window.active());
  const auto idle = program().idle_count();
  const auto recordings = program().recording_count();
  // Nothing stays held after the tap, so the recording has to go on by itself. Shift goes down
  // before Super and comes up after it, so Control and Super are never down without Shift, which
  // would be the dictation key.
  kToggleKey.tap(keyboard);
  ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"recording\""}, recordings + 1));
  // Returns only when the sample has been played to its end, so the second tap cannot cut the
  // sentence short.
  ASSERT_TRUE(speak());
  // Before the silence stop would end it by itself.
  kToggleKey.tap(keyboard);
  ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"idle\""}, idle + 1));
  expect_sentence_in(window);
}

TEST_F(PastedDictation, EscapeDuringTheRecordingInsertsNothingAndReturnsToIdle) {
  const TargetWindow window("gtk", "Diktatziel Abbruch");
  ASSERT_TRUE(window.active());
  const auto inserted = program().count({"Text eingefügt"});
  const auto cancelled = program().count({"Zustandswechsel", "to=\"cancelling\""});
  // The callback runs after the sample was spoken and before the key is released: a whole sentence
  // is there to be discarded, and Escape arrives with the dictation key still down.
  dictate_holding_the_key([&] { keyboard.tap(XK_Escape); });
  EXPECT_EQ(program().count({"Zustandswechsel", "to=\"cancelling\""}), cancelled + 1);
  std::this_thread::sleep_for(kSettle);
  EXPECT_EQ(program().count({"Text eingefügt"}), inserted);
  EXPECT_EQ(window.text(), "");
}

TEST_F(PastedDictation, SilenceInsertsNothingAndInventsNoText) {
  const TargetWindow window("gtk", "Diktatziel Stille");
  ASSERT_TRUE(window.active());
  const auto inserted = program().count({"Text eingefügt"});
  const auto recognised = program().count({"Erkannter Text"});
  // The empty callback is there only to reach the second argument, which replaces the sample with
  // three seconds without playback.
  dictate_holding_the_key([] {}, true);
  std::this_thread::sleep_for(kSettle);
  EXPECT_EQ(program().count({"Text eingefügt"}), inserted);
  // An unchanged count shows that no text was recognised at all, which is stricter than finding
  // none inserted.
  EXPECT_EQ(program().count({"Erkannter Text"}), recognised);
  EXPECT_EQ(window.text(), "");
}

TEST_F(PastedDictation, APngOnTheClipboardIsThereAgainByteForByteAfterThePaste) {
  const TargetWindow window("gtk", "Diktatziel Bild");
  ASSERT_TRUE(window.active());
  const TempDir folder;
  const auto png = fake_png(300 * 1024);
  // Has to be on the clipboard before the dictation starts, because the paste method uses the
  // clipboard for the sentence.
  ASSERT_TRUE(copy_with_xclip(png, (folder.path() / "vorher.png").string()));
  dictate_holding_the_key();
  expect_sentence_in(window);
  // Read after `expect_sentence_in`, which lets another 300 ms pass once the sentence has arrived,
  // so the paste is over by then.
  EXPECT_EQ(clipboard_png_from_xclip((folder.path() / "nachher.png").string()), png);
}

TEST_F(PastedDictation, FocusMovedDuringTheRecordingLeavesTheDictationOnTheClipboard) {
  // Opened before `first`, so that `first` is in front when the key goes down and `other` is the
  // window the focus moves to.
  const TargetWindow other("gtk", "Diktatziel Danach");
  ASSERT_TRUE(other.active());
  const TargetWindow first("gtk", "Diktatziel Davor");
  ASSERT_TRUE(first.active());
  // A known text replaces whatever an earlier scenario left; a sentence still there from before
  // would satisfy the last check by itself.
  ASSERT_TRUE(set_clipboard_text("Vorher kopiert"));
  dictate_holding_the_key([&] { EXPECT_TRUE(activate(other)); });
  std::this_thread::sleep_for(kSettle);
  EXPECT_EQ(first.text(), "");
  EXPECT_EQ(other.text(), "");
  EXPECT_EQ(clipboard_text(), kDictatedSentence);
}

TEST_F(DictationFollowingTheFocus, FocusMovedDuringTheRecordingPutsTheSentenceIntoTheNewWindow) {
  const TargetWindow other("gtk", "Diktatziel Danach");
  ASSERT_TRUE(other.active());
  const TargetWindow first("gtk", "Diktatziel Davor");
  ASSERT_TRUE(first.active());
  // The focus moves while the key is still held, so the window in front at insertion is not the
  // one the recording began in.
  dictate_holding_the_key([&] { EXPECT_TRUE(activate(other)); });
  expect_sentence_in(other);
  EXPECT_EQ(first.text(), "");
}

// Discord muting over the client's local connection: a stand-in client
// listens where Discord's would, in the session's runtime folder, and the
// program holds a login for it in the secret service.
class DiscordMutingDictation : public Dictation {
 protected:
  static void SetUpTestSuite() {
    // Leaves `program_` null outside the session; `SetUp` then fails the scenario instead of
    // skipping it.
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    // The client and the stored login come before the program, which is expected to connect as it
    // starts.
    client_ = std::make_unique<FakeDiscordClient>(environment_value("XDG_RUNTIME_DIR"));
    client_->accept_tokens({"zugang"});
    const auto store = platform::system_credential_store();
    // The access token is the one the client accepts, and it expires 30 * 86,400 = 2,592,000
    // seconds from now, long after the run.
    const discord::Tokens tokens{"zugang", "erneuern", discord::unix_seconds(system_clock()) + 30 * 86'400};
    if (auto stored = discord::store_tokens(*store, tokens); !stored) {
      ADD_FAILURE() << stored.error().message();
      return;
    }
    auto settings = nlohmann::json::parse(settings_with_input(Pasting::json));
    settings["discord"] = {
        {"enabled", true}, {"muteWhileDictating", true}, {"muteVia", "rpc"}, {"rpcApplicationId", "4711"}};
    program_ = std::make_unique<DictationProgram>(settings.dump());
  }
  static void TearDownTestSuite() {
    // The program goes first, so that its client is still there for as long as it runs.
    program_.reset();
    client_.reset();
  }
  DictationProgram* running() override { return program_.get(); }
  static inline std::unique_ptr<DictationProgram> program_;
  static inline std::unique_ptr<FakeDiscordClient> client_;
};

TEST_F(DiscordMutingDictation, DiscordIsMutedWhileRecordingAndUnmutedAfter) {
  const TargetWindow window("gtk", "Diktatziel Discord");
  ASSERT_TRUE(window.active());
  bool muted_while_recording = false;
  // Waits with the key still held, so the mute is seen during the recording and not after it.
  dictate_holding_the_key([&] { muted_while_recording = wait_until([] { return client_->muted(); }); });
  EXPECT_TRUE(muted_while_recording) << program().program().log_text();
  expect_sentence_in(window);
  // The unmute may come after the return to idle. Waiting for it also keeps the list below from
  // being read too early.
  EXPECT_TRUE(wait_until([] { return !client_->muted(); }));
  // The client is shared by the suite, so a further scenario here would have to allow for changes
  // made before it.
  EXPECT_EQ(client_->mute_changes(), (std::vector{true, false}));
  EXPECT_EQ(program().count({"Discord-Verbindung steht bereit"}), 1u) << "connected at start";
}

// Post-processing by the user's own OpenAI-compatible service, a loopback
// fake whose answer each scenario scripts.
class PostProcessedDictation : public Dictation {
 protected:
  // Differs from the dictated sentence by one word, so its arrival shows that the service's answer
  // was used and not the recognised text.
  static constexpr const char* kCorrected = "Hallo Welt, das ist ein korrigierter Test.";

  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    llm_ = std::make_unique<LoopbackLlmDictation>(Pasting::json);
  }
  static void TearDownTestSuite() { llm_.reset(); }
  DictationProgram* running() override { return llm_ ? &llm_->program() : nullptr; }

  // The dictated text as the last request to the service carried it.
  static std::string sent_text() {
    const auto requests = llm_->chat_requests();
    if (requests.empty()) return {};
    const auto& body = requests.back().body;
    // Finds the last `"content":"` in the body, which relies on the dictated text being in the
    // last message and on no space after the colon. The marker is 11 characters long, hence the
    // offset. The rest of the body is kept: `"content":"Hallo"}]}` gives `Hallo"}]}`, so callers
    // compare only the beginning.
    const auto user = body.rfind(R"("content":")");
    return user == std::string::npos ? std::string() : body.substr(user + 11);
  }

  static inline std::unique_ptr<LoopbackLlmDictation> llm_;
};

TEST_F(PostProcessedDictation, TheServicesCorrectionIsInserted) {
  // Scripted before the key is pressed; each scenario sets its own answer, since the service is
  // shared by the suite.
  llm_->answer(LoopbackLlmDictation::reply(kCorrected));
  const TargetWindow window("gtk", "Diktatziel Nachbearbeitet");
  ASSERT_TRUE(window.active());
  dictate_holding_the_key();
  EXPECT_EQ(window.wait_for_text(kCorrected), kCorrected);
  EXPECT_TRUE(sent_text().starts_with(kDictatedSentence)) << sent_text();
}

TEST_F(PostProcessedDictation, AFailingServiceLeavesTheRecognisedText) {
  llm_->answer(FakeResponse::json(R"({"error":"überlastet"})", 503));
  const TargetWindow window("gtk", "Diktatziel Dienst gestört");
  ASSERT_TRUE(window.active());
  // Counted beforehand because the log also holds the earlier scenarios; exactly one more line
  // must follow from this dictation.
  const auto rejected = program().count({"nicht verwendbar, Rohtext gilt"});
  dictate_holding_the_key();
  expect_sentence_in(window);
  EXPECT_EQ(program().count({"nicht verwendbar, Rohtext gilt"}), rejected + 1);
}

}  // namespace
}  // namespace zarvo::testing
