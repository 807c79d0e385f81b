/*
 * Drives the session and settings commands through a real dispatcher with fake surroundings and
 * compares their JSON answers. The fixture supplies the shared application state; the statistics
 * and the language model clients are added by the tests that need them, which also shows what
 * happens while they are missing. Saving answers at once and leaves the file to a job on the
 * runtime, so the last test polls the file until the final save is there.
 */
#include "lib/dispatcher/core_commands.hpp"

#include <gtest/gtest.h>

#include "base/read_file.hpp"
#include "core/app_state.hpp"
#include "core/config/settings_read.hpp"
#include "core/config/settings_write.hpp"
#include "llm/llm_clients.hpp"
#include "platform/fake/fake_autostart.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "stats/stats_store.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

class CoreCommandsTest : public ::testing::Test {
 protected:
  CoreCommandsTest() {
    // The commands look states up by these names, so the name has to match the parameter's name
    // exactly.
    states_.manage("state", state_);
    EXPECT_TRUE(register_core_commands(dispatcher_, {events_, autostart_, nullptr, runtime_.executor()}));
  }

  // The callback writes into a local variable, so this suits commands that answer before invoke
  // returns. An answer that came later would find the variable gone.
  std::pair<bool, std::string> call(std::string command, std::string args = "{}") {
    std::pair<bool, std::string> answer;
    EXPECT_TRUE(dispatcher_.invoke({std::move(command), std::move(args), [&](bool ok, std::string json) {
                                      answer = {ok, std::move(json)};
                                    }}));
    return answer;
  }

  // What the commands' jobs use outlives the runtime, whose end waits for
  // the jobs still running.
  std::shared_ptr<core::AppState> state_ = std::make_shared<core::AppState>(core::default_settings());
  zarvo::testing::RecordingEventSink events_;
  platform::FakeAutostart autostart_;
  runtime::Runtime runtime_{1, 1};
  ManagedStates states_;
  Dispatcher dispatcher_{runtime_, states_};
};

TEST_F(CoreCommandsTest, SessionStateCommands) {
  EXPECT_EQ(call("get_session_state"), std::make_pair(true, std::string(R"("idle")")));
  // The error state is written straight into the shared state, so that the reset has something to
  // undo.
  state_->session_status.write([](core::SessionStatus& s) { s.state = core::SessionState::error; });
  EXPECT_EQ(call("reset_session"), std::make_pair(true, std::string(R"("idle")")));
  // The two refusals come from different places. "recording" is a valid name that the command
  // itself turns down, with an error object; "Recording" already fails as an argument and gives a
  // plain text.
  const auto refused = call("debug_set_state", R"({"next":"recording"})");
  EXPECT_FALSE(refused.first);
  EXPECT_TRUE(refused.second.starts_with(R"({"hint":null,"kind":"internal",)"));
  EXPECT_TRUE(call("debug_set_state", R"({"next":"Recording"})").second.starts_with(R"("invalid args `next`)"));
}

TEST_F(CoreCommandsTest, SettingsCommands) {
  const std::string defaults = core::serialize_settings_value(core::default_settings());
  EXPECT_EQ(call("get_settings"), std::make_pair(true, defaults));
  // Neither the statistics nor the clients are managed yet. The statistics come first in the
  // declared order, so they are the ones reported.
  EXPECT_EQ(call("reset_settings").second, R"("state not managed for field `stats` on command `reset_settings`")");
  EXPECT_EQ(call("save_settings", R"({"settings":{}})").second,
            R"("state not managed for field `stats` on command `save_settings`")");
  const zarvo::testing::TempDir data;
  states_.manage("stats", stats::StatsStore::load(data.path()));
  states_.manage("llm", llm::llm_clients_erstellen({.store = std::make_shared<platform::MemoryCredentialStore>()}));
  EXPECT_EQ(call("reset_settings"), std::make_pair(true, defaults));
  // An empty object is valid input: fields that are left out take their default values, so the
  // answer equals the full default settings.
  EXPECT_EQ(call("save_settings", R"({"settings":{}})"), std::make_pair(true, defaults));
  // An unknown value is refused while the argument is read, before the command could store
  // anything.
  EXPECT_TRUE(
      call("save_settings", R"({"settings":{"mode":"laut"}})").second.starts_with(R"("invalid args `settings`)"));
}

// The test's thread is marked as the main thread while the command runs, as
// the program's is: a file flushed to the disk there would abort the test.
TEST_F(CoreCommandsTest, TheSavedFileIsWrittenOffTheMainThreadInTheOrderOfTheSaves) {
  const zarvo::testing::TempDir data;
  const auto path = data.path() / "settings.json";
  // The path has to be set before the first save, since it names the file that the saves write to.
  state_->config_path.set(path);
  states_.manage("stats", stats::StatsStore::load(data.path()));
  states_.manage("llm", llm::llm_clients_erstellen({.store = std::make_shared<platform::MemoryCredentialStore>()}));
  // The saves follow one another without waiting for the disk. If a later write were overtaken by
  // an earlier one, "hell" or "dunkel" would be left in the file instead of "system".
  for (const std::string theme : {"hell", "dunkel", "system"}) {
    const auto saved = call("save_settings", R"({"settings":{"general":{"theme":")" + theme + R"("}}})");
    ASSERT_TRUE(saved.first) << saved.second;
  }
  EXPECT_TRUE(zarvo::testing::wait_until([&] {
    const auto text = read_file_bytes(path);
    // A file that is missing or cannot be parsed counts as not written yet, so the wait goes on.
    if (!text) return false;
    const auto stored = core::deserialize_settings(*text);
    return stored && stored->general.theme == "system";
  }));
}

}  // namespace
}  // namespace zarvo::lib
