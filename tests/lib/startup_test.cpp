/*
 * Runs run_startup with fake steps and checks which of them run, in what order, and which exit
 * code comes back. The fixture points APPDATA at a temporary folder, and its fakes write their
 * calls and what they were handed into fields that the tests read afterwards. A start that gets
 * through ends in run_framework, while a true answer from hand_over or hand_to_running_program
 * ends it earlier with code 0. The parameterized tests put different settings files in place first
 * and compare the log message, the loaded settings and the untouched file.
 */
#include "lib/startup.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "base/read_file.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;

// Fake steps that write down when they ran and what they saw.
class Startup : public ::testing::Test {
 protected:
  // Has to be set before start(), since data_dir() expects the program to find its folder below
  // this path.
  Startup() { env_.set("APPDATA", root_.path().string()); }

  fs::path data_dir() const { return root_.path() / "de.zarvo.voice"; }
  void write_settings(std::string_view text) const {
    fs::create_directories(data_dir());
    std::ofstream(data_dir() / "settings.json") << text;
  }

  int start() {
    // Designated initializers must follow the order in which StartupSteps declares its members.
    // The lambdas capture the fixture, so a test can set the answers right up to the call of
    // start().
    const StartupSteps steps{
        .setup_logging =
            [this] {
              calls.push_back("logging");
              // alt.txt is written only into the old folder, so finding it here proves that the
              // move came before this step.
              saw_moved_folder_at_logging = fs::exists(data_dir() / "alt.txt");
            },
        .hand_over =
            [this] {
              calls.push_back("hand_over");
              // A marker in the captured log: it lets a test place messages of the startup code
              // before or after the hand-over.
              log::info("test", "Übergabe geprüft");
              return hands_over;
            },
        .hand_to_running_program =
            [this] {
              calls.push_back("running_program");
              return another_runs;
            },
        .migrate_secrets = [this] { calls.push_back("secrets"); },
        .run_framework =
            [this](std::shared_ptr<core::AppState> state, fs::path settings_path,
                   std::shared_ptr<DamagedFiles> damaged) {
              calls.push_back("framework");
              started_state = std::move(state);
              started_path = std::move(settings_path);
              kept = damaged->list();
              // Differs from the 0 of a start that was handed over, so a 7 from start() can only
              // have come through this step.
              return 7;
            },
    };
    return run_startup(steps);
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& record : logs.records()) out.push_back(record.message);
    return out;
  }

  // Members are destroyed in reverse order, so the folder outlives env_ and logs.
  testing::TempDir root_;
  testing::ScopedEnv env_;
  log::LogCapture logs;
  bool hands_over = false;
  bool another_runs = false;
  std::vector<std::string> calls;
  bool saw_moved_folder_at_logging = false;
  std::shared_ptr<core::AppState> started_state;
  fs::path started_path;
  std::vector<DamagedFile> kept;
};

TEST_F(Startup, RunsItsStepsInOrderAndEndsWithTheFrameworksCode) {
  fs::create_directories(root_.path() / "de.tavrix.app");
  std::ofstream(root_.path() / "de.tavrix.app" / "alt.txt") << "x";

  EXPECT_EQ(start(), 7);

  EXPECT_EQ(calls, (std::vector<std::string>{"logging", "hand_over", "running_program", "secrets", "framework"}));
  EXPECT_TRUE(saw_moved_folder_at_logging) << "the folder moves before logging creates the data folder";
  const auto said = messages();
  // Gives the position of the first match, or said.size() when the message was never logged.
  const auto at = [&](std::string_view message) { return std::ranges::find(said, message) - said.begin(); };
  EXPECT_LT(at("Anwendung gestartet"), at("Übergabe geprüft"));
  EXPECT_LT(at("Übergabe geprüft"), at("Anwendungsdaten umgezogen")) << "the move is logged after the hand-over";
  // Rules out a missing message: its position would be said.size(), which passes the comparison
  // above but fails here.
  EXPECT_LT(at("Anwendungsdaten umgezogen"), static_cast<long>(said.size()));
  ASSERT_NE(started_state, nullptr);
  EXPECT_EQ(started_state->state_tx.value(), core::SessionState::idle);
  EXPECT_EQ(started_state->session_status.read().state, core::SessionState::idle);
}

TEST_F(Startup, AHandOverEndsTheStartWithCodeZeroAndLogsNoMove) {
  fs::create_directories(root_.path() / "de.tavrix.app");
  hands_over = true;

  EXPECT_EQ(start(), 0);

  EXPECT_EQ(calls, (std::vector<std::string>{"logging", "hand_over"}));
  EXPECT_TRUE(logs.with_message("Anwendungsdaten umgezogen").empty());
  // The fake logging step creates no folder, so this one can only come from the move.
  EXPECT_TRUE(fs::is_directory(data_dir())) << "the move itself happened";
}

TEST_F(Startup, AProgramThatRunsAlreadyTakesTheStartOverBeforeTheSettingsAreRead) {
  // Incomplete JSON: had the start read the file, the message for a damaged configuration would be
  // in the log.
  write_settings("{");
  another_runs = true;

  EXPECT_EQ(start(), 0);

  EXPECT_EQ(calls, (std::vector<std::string>{"logging", "hand_over", "running_program"}));
  EXPECT_TRUE(logs.with_message("Konfiguration ist beschädigt, Standardwerte").empty());
  // The one entry is settings.json itself; a copy of the damaged file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1) << "no copy made";
}

struct SettingsCase {
  std::string name;
  std::optional<std::string> file;  // none: no file
  std::string message;
  bool loaded;
};

class StartupSettings : public Startup, public ::testing::WithParamInterface<SettingsCase> {};

// Whatever the file holds, the start goes on, the state points at the file
// in the data folder, and the file is left exactly as it was.
TEST_P(StartupSettings, LoadsOrFallsBackToTheDefaultsWithoutWriting) {
  const auto& c = GetParam();
  if (c.file) write_settings(*c.file);

  EXPECT_EQ(start(), 7);

  // Exactly one record, so a fallback is neither silent nor reported twice.
  EXPECT_EQ(logs.with_message(c.message, "zarvo_voice_lib::core::config").size(), 1U);
  ASSERT_NE(started_state, nullptr);
  EXPECT_EQ(started_path, data_dir() / "settings.json");
  ASSERT_NE(started_state->config_path.get(), nullptr);
  EXPECT_EQ(*started_state->config_path.get(), data_dir() / "settings.json");
  const auto silence_ms = started_state->settings.copy().audio.vad_silence_ms;
  // TextAfterTheRecord also holds 1500 but expects the default: a valid record followed by more
  // text is refused as a whole, not read up to its end.
  EXPECT_EQ(silence_ms, c.loaded ? 1500U : core::default_settings().audio.vad_silence_ms);
  if (c.file) {
    // Compared byte by byte, so even rewriting the same settings in another format would fail.
    EXPECT_EQ(read_file_bytes(data_dir() / "settings.json").value(), *c.file);
  } else {
    EXPECT_FALSE(fs::exists(data_dir() / "settings.json"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartupSettings,
    ::testing::Values(SettingsCase{"Missing", std::nullopt, "Keine Konfiguration vorhanden, Standardwerte", false},
                      SettingsCase{"Empty", "", "Konfiguration ist beschädigt, Standardwerte", false},
                      SettingsCase{"TextAfterTheRecord", R"({"audio":{"vadSilenceMs":1500}} x)",
                                   "Konfiguration ist beschädigt, Standardwerte", false},
                      SettingsCase{"Invalid", R"({"audio":{"vadSilenceMs":100}})",
                                   "Gespeicherte Konfiguration ist ungültig, Standardwerte", false},
                      SettingsCase{"Valid", R"({"audio":{"vadSilenceMs":1500}})", "Konfiguration geladen", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zarvo::lib
