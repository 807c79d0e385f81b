/*
 * Checks how the console and file layers follow from the data folder, the debug flag and an
 * optional override filter, and what is announced about them. The first fixture calls the building
 * blocks directly, with a temporary folder and a fixed clock. The second runs the whole of
 * setup_logging, which takes the folder and the override from environment variables, and judges it
 * by the exit code and stderr of a child process. In both, a usable data folder gets a logs folder
 * with one file named after the day.
 */
#include "lib/logging_setup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/daily_file_writer.hpp"
#include "base/log_dir.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;
using log::Level;

class LoggingSetupTest : public ::testing::Test {
 protected:
  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // before the flag is read. Opening it also empties the file, so no case sees the text of the one
  // before.
  void write_settings(std::string_view text) { std::ofstream(data.path() / "settings.json", std::ios::binary) << text; }

  // Uses EXPECT_TRUE because a fatal assertion returns without a value and so cannot stand in a
  // function that returns the layers.
  LoggingLayers build(std::optional<std::string> override_filter, bool debug = false) {
    auto layers = build_logging_layers({std::move(override_filter), data.path(), debug}, clock);
    EXPECT_TRUE(layers.has_value());
    return std::move(*layers);
  }

  zarvo::testing::TempDir data;
  // Ten in the morning UTC on 7 March 2025, which fixes the name of the day's file as
  // zarvo-voice.2025-03-07.log.
  ManualClock clock{std::chrono::sys_days(std::chrono::year(2025) / 3 / 7) + std::chrono::hours(10)};
};

// The value has to be a JSON boolean, so the string "true" and the number 1 do not count, and it
// has to sit in an object at the top level, not inside an array. The text must also be valid as a
// whole: trailing words, an empty file or the byte 0xff, which is not valid UTF-8, give false even
// where the flag itself reads true.
TEST_F(LoggingSetupTest, DebugFlagIsTrueOnlyForAJsonBooleanTrue) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"advanced":{"debugLogging":true}})", true},
      {R"({"general":{},"advanced":{"debugLogging":true,"other":1}})", true},
      {R"({"advanced":{"debugLogging":false}})", false},
      {R"({"advanced":{"debugLogging":"true"}})", false},
      {R"({"advanced":{"debugLogging":1}})", false},
      {R"({"advanced":true})", false},
      {R"({"advanced":{}})", false},
      {R"([{"advanced":{"debugLogging":true}}])", false},
      {R"({"advanced":{"debugLogging":true}} trailing)", false},
      {"", false},
      {"{\"advanced\":{\"debugLogging\":true},\"name\":\"\xff\"}", false},
  };
  for (const auto& [text, expected] : cases) {
    write_settings(text);
    EXPECT_EQ(read_debug_logging_flag(data.path()), expected) << text;
  }
}

TEST_F(LoggingSetupTest, DebugFlagIsFalseWithoutDataFolderOrFile) {
  EXPECT_FALSE(read_debug_logging_flag(std::nullopt));
  // Here the folder exists but holds no settings.json, which is the state of a first start.
  EXPECT_FALSE(read_debug_logging_flag(data.path()));
}

TEST_F(LoggingSetupTest, DebugFlagFollowsTheDataFolderChain) {
  zarvo::testing::ScopedEnv env;
  env.set("APPDATA", data.path().string());
  fs::create_directories(data.path() / "de.zarvo.voice");
  std::ofstream(data.path() / "de.zarvo.voice" / "settings.json") << R"({"advanced":{"debugLogging":true}})";
  // Without an argument the folder is looked up through the environment, here APPDATA plus
  // de.zarvo.voice. That differs from passing std::nullopt, which means that there is no folder.
  EXPECT_TRUE(read_debug_logging_flag());
}

TEST_F(LoggingSetupTest, DefaultsGiveAWarnConsoleAndAnInfoFileWithDebugForTheLibrary) {
  const auto layers = build(std::nullopt);
  ASSERT_TRUE(layers.file);
  EXPECT_EQ(layers.log_dir, data.path() / "logs");
  EXPECT_TRUE(fs::is_directory(data.path() / "logs"));
  // The day's file exists as soon as the layers are built, before any line has been written.
  EXPECT_TRUE(fs::exists(data.path() / "logs" / "zarvo-voice.2025-03-07.log"));

  EXPECT_TRUE(layers.console->enabled(Level::warn, "zarvo_voice_lib"));
  EXPECT_FALSE(layers.console->enabled(Level::info, "zarvo_voice_lib"));
  // The target lies below zarvo_voice_lib and takes over its level, so the library's debug lines
  // pass while those of whisper, a foreign target, do not.
  EXPECT_TRUE(layers.file->enabled(Level::debug, "zarvo_voice_lib::core"));
  EXPECT_FALSE(layers.file->enabled(Level::trace, "zarvo_voice_lib::core"));
  EXPECT_FALSE(layers.file->enabled(Level::debug, "whisper"));
}

// With the flag set the file takes debug lines of foreign targets and trace lines of the library.
// The console keeps its warn level, so stderr stays as quiet as before.
TEST_F(LoggingSetupTest, DebugLoggingWidensOnlyTheFileLayer) {
  const auto layers = build(std::nullopt, true);
  ASSERT_TRUE(layers.file);
  EXPECT_TRUE(layers.file->enabled(Level::debug, "whisper"));
  EXPECT_TRUE(layers.file->enabled(Level::trace, "zarvo_voice_lib::audio"));
  EXPECT_FALSE(layers.console->enabled(Level::info, "zarvo_voice_lib"));
}

// An empty override is not the same as none: by default the console passes the library's warnings,
// with the empty filter it does not. An override with an unknown level word counts as none, so the
// row with debug set still lets trace lines of the library into the file.
TEST_F(LoggingSetupTest, OverrideGoesToBothLayers) {
  struct Case {
    std::optional<std::string> override_filter;
    bool debug;
    Level level;
    const char* target;
    bool console;
    bool file;
  };
  const Case cases[] = {
      {"trace", false, Level::trace, "whisper", true, true},
      // Also replaces the debug variant of the file layer.
      {"warn", true, Level::debug, "zarvo_voice_lib", false, false},
      // An unknown level word: both defaults stand.
      {"zarvo_voice_lib=viel", false, Level::warn, "x", true, true},
      {"zarvo_voice_lib=viel", false, Level::debug, "zarvo_voice_lib", false, true},
      {"zarvo_voice_lib=viel", true, Level::trace, "zarvo_voice_lib", false, true},
      // Empty: no directives on either layer, only errors pass.
      {"", false, Level::warn, "zarvo_voice_lib", false, false},
      {"", false, Level::error, "zarvo_voice_lib", true, true},
  };
  for (const auto& c : cases) {
    const auto layers = build(c.override_filter, c.debug);
    ASSERT_TRUE(layers.file);
    // Each row sets an override, so reading the optional for the failure text is allowed; a row
    // with std::nullopt would need another text here.
    EXPECT_EQ(layers.console->enabled(c.level, c.target), c.console) << *c.override_filter;
    EXPECT_EQ(layers.file->enabled(c.level, c.target), c.file) << *c.override_filter;
  }
}

TEST_F(LoggingSetupTest, FileLayerLinesReachTheDaysFile) {
  const auto layers = build(std::nullopt);
  ASSERT_TRUE(layers.file);
  const log::Record record{
      clock.wall_now(), Level::info, "zarvo_voice_lib", "Anwendung gestartet", {log::Field("version", "0.1.6")}};
  layers.file->write(record, log::format_line(record));
  // The file is read back through a stream of its own, so the line has to be out of the writer
  // first.
  layers.writer->flush();
  std::ifstream in(data.path() / "logs" / "zarvo-voice.2025-03-07.log");
  std::stringstream text;
  text << in.rdbuf();
  // The comparison covers the whole file: the writer adds the line break, and building the layers
  // has written no line of its own.
  EXPECT_EQ(text.str(), log::format_line(record) + "\n");
}

TEST_F(LoggingSetupTest, WithoutAUsableFolderOnlyTheConsoleRemains) {
  // A plain file takes the name logs, so the folder cannot be created although the data folder
  // itself is usable.
  std::ofstream(data.path() / "logs") << "eine Datei, kein Ordner";
  for (const auto& data_dir : {std::optional<fs::path>(), std::optional<fs::path>(data.path())}) {
    auto layers = build_logging_layers({std::nullopt, data_dir, false}, clock);
    // Neither a missing data folder nor a blocked logs folder is an error; the result holds a
    // value and just lacks the file layer and log_dir.
    ASSERT_TRUE(layers.has_value());
    EXPECT_TRUE(layers->console);
    EXPECT_FALSE(layers->file);
    EXPECT_FALSE(layers->log_dir);
  }
}

TEST_F(LoggingSetupTest, AnnouncementNamesFolderRetentionAndDebugFlag) {
  const auto layers = build(std::nullopt, true);
  log::LogCapture capture;
  announce_logging(layers, true);
  const auto lines = capture.with_message("Protokolldatei eingerichtet", "zarvo_voice_lib");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, Level::info);
  EXPECT_EQ(lines[0].field("verzeichnis")->value, (data.path() / "logs").string());
  EXPECT_EQ(lines[0].field("behalten")->value, "7");
  EXPECT_EQ(lines[0].field("ausfuehrlich")->value, "true");
}

TEST_F(LoggingSetupTest, AnnouncementWithoutFolderWarnsOfStderrOnly) {
  log::LogCapture capture;
  // Default layers have no log_dir, and that alone selects the warning in place of the info line.
  announce_logging(LoggingLayers{}, false);
  const auto lines =
      capture.with_message("Kein Protokollverzeichnis ermittelbar — es wird nur nach stderr geschrieben");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, Level::warn);
  EXPECT_TRUE(lines[0].fields.empty());
}

}  // namespace
}  // namespace zarvo::lib

namespace zarvo::lib {
namespace {

// The set-up installs process-wide layers once, so each case runs in a
// child process of its own; the child's exit code says whether the log
// folder and the day's file came out as expected.
class SetupLoggingTest : public ::testing::Test {
 protected:
  // In this style the child starts the test program anew and runs the test body again up to
  // EXPECT_EXIT. It therefore sets the environment itself and has its own temporary folder, and
  // the paths are computed from that one.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Reads all files of the folder again on each try, since the line may arrive after setup_logging
  // has returned. With 2000 tries and 5 ms between them it gives up after ten seconds at the
  // earliest. The folder must exist, because directory_iterator throws otherwise.
  static bool file_eventually_contains(const fs::path& folder, std::string_view text) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::stringstream content;
        content << in.rdbuf();
        if (content.str().find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  zarvo::testing::TempDir appdata;
  zarvo::testing::ScopedEnv env;
};

TEST_F(SetupLoggingTest, FileLayerAnnouncesItselfInTheFileOnly) {
  env.set("APPDATA", appdata.path().string());
  // Removed so that a filter set in the tester's own shell cannot change the levels.
  env.set("ZARVO_VOICE_LOG", std::nullopt);
  const auto logs = appdata.path() / "de.zarvo.voice" / "logs";
  // The pattern ^$ demands an empty stderr: the announcement has level info, which the default
  // console holds back. The file is searched inside the child, and its exit code carries the
  // result out.
  EXPECT_EXIT(
      {
        setup_logging();
        const bool ok = log::log_dir() == logs &&
                        file_eventually_contains(logs, "Protokolldatei eingerichtet verzeichnis=\"" + logs.string() +
                                                           "\" behalten=7 ausfuehrlich=false");
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(SetupLoggingTest, TraceOverrideAlsoReachesTheConsole) {
  env.set("APPDATA", appdata.path().string());
  env.set("ZARVO_VOICE_LOG", "trace");
  // The override lowers the console to trace, so the same info line now shows up on stderr. The
  // pattern only has to match somewhere in the output, so other lines may surround it.
  EXPECT_EXIT(
      {
        setup_logging();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "INFO zarvo_voice_lib: Protokolldatei eingerichtet");
}

TEST_F(SetupLoggingTest, WithoutDataFolderOnlyTheConsoleWarns) {
  // All of these have to go, since one remaining folder variable could still yield a data folder,
  // and an override could hide the warning.
  for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "HOME", "ZARVO_VOICE_LOG"}) env.set(name, std::nullopt);
  EXPECT_EXIT(
      {
        setup_logging();
        std::exit(log::log_dir() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "WARN zarvo_voice_lib: Kein Protokollverzeichnis ermittelbar — es wird nur nach stderr geschrieben");
}

}  // namespace
}  // namespace zarvo::lib
