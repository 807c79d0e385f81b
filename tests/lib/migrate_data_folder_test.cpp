/*
 * Checks the move of the application data from de.tavrix.app to de.zarvo.voice below one root, and
 * which outcomes are logged. A table of cases combines the states of both names and expects either
 * a complete move or two untouched entries. What decides is settings.json: a current folder that
 * has it blocks the move, one without it is joined with the earlier folder. Clashing file names, a
 * missing root and the log lines have tests of their own.
 */
#include "lib/migrate_data_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "lib/logging_setup.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;

// The value file stands for an entry that has the right name but is no folder and so must not be
// moved.
enum class Earlier { absent, folder, file };
// What the current name holds: nothing, a folder in use (it has settings),
// or the folder a start created after a failed move (logs, no settings).
enum class Current { absent, in_use, left_by_failed_move };

struct MoveCase {
  std::string name;
  Earlier earlier;
  Current current;
  bool moved;
};

// Serves both the table and the single retry test below. That one is a TEST_F and has no
// parameter, so GetParam must stay out of the helpers here.
class DataFolderMove : public ::testing::TestWithParam<MoveCase> {
 protected:
  fs::path earlier() const { return root_.path() / "de.tavrix.app"; }
  fs::path current() const { return root_.path() / "de.zarvo.voice"; }
  // A missing file gives an empty string, so a comparison with expected text fails for it as well.
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testing::TempDir root_;
};

TEST_P(DataFolderMove, MovesOnlyAnEarlierFolderIntoAFreeName) {
  const auto& c = GetParam();
  if (c.earlier == Earlier::folder) {
    fs::create_directories(earlier() / "logs");
    // The content differs from the {} of a current folder in use, so reading it back tells which
    // of the two files survived.
    std::ofstream(earlier() / "settings.json") << "{\"alt\":1}";
  } else if (c.earlier == Earlier::file) {
    std::ofstream(earlier()) << "kein Ordner";
  }
  // Both kinds of current folder get logs; only the settings written next tell them apart.
  if (c.current != Current::absent) fs::create_directories(current() / "logs");
  if (c.current == Current::in_use) std::ofstream(current() / "settings.json") << "{}";

  const auto outcome = migrate_data_folder(root_.path());

  if (c.moved) {
    // get_if gives null for any other outcome, and the assertion stops the test before the pointer
    // is used.
    const auto* moved = std::get_if<DataFolderMoved>(&outcome);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->von, earlier());
    EXPECT_EQ(moved->nach, current());
    EXPECT_EQ(read(current() / "settings.json"), "{\"alt\":1}");
    EXPECT_TRUE(fs::is_directory(current() / "logs"));
    EXPECT_FALSE(fs::exists(earlier()));
  } else {
    EXPECT_TRUE(std::holds_alternative<DataFolderNotMoved>(outcome));
    EXPECT_EQ(fs::exists(earlier()), c.earlier != Earlier::absent) << "the earlier entry stays as it was";
    // Shows that nothing slipped across: for BothFoldersInUse the settings are still there, while
    // for EarlierIsAFile none have appeared.
    EXPECT_EQ(fs::exists(current() / "settings.json"), c.current == Current::in_use);
  }
}

// The last argument names each test after its case instead of its index, so the names must be
// unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderMove,
    ::testing::Values(MoveCase{"OnlyEarlierFolder", Earlier::folder, Current::absent, true},
                      MoveCase{"BothFoldersInUse", Earlier::folder, Current::in_use, false},
                      MoveCase{"RetryAfterAFailedMove", Earlier::folder, Current::left_by_failed_move, true},
                      MoveCase{"EarlierIsAFile", Earlier::file, Current::absent, false},
                      MoveCase{"NoEarlierFolder", Earlier::absent, Current::absent, false},
                      MoveCase{"NoEarlierFolderBesideAFreshOne", Earlier::absent, Current::left_by_failed_move, false}),
    [](const auto& info) { return info.param.name; });

// The start after a failed move had logged, and perhaps counted a
// dictation, into the new folder: the retry keeps the earlier data and what
// the new folder gathered beside it; of two files of one name the one
// written last keeps the name and the other stays as ".alt".
TEST_F(DataFolderMove, ARetryKeepsTheEarlierDataAndWhatTheNewFolderGathered) {
  // The logs folder exists on both sides and has to be joined file by file, whereas models exists
  // only on the earlier side.
  fs::create_directories(earlier() / "logs");
  fs::create_directories(earlier() / "models");
  std::ofstream(earlier() / "settings.json") << "{}";
  std::ofstream(earlier() / "stats.json") << "alt";
  std::ofstream(earlier() / "logs" / "zarvo-voice.2024-01-01.log") << "alt";
  std::ofstream(earlier() / "models" / "ggml-large-v3-turbo.bin") << "modell";
  fs::create_directories(current() / "logs");
  std::ofstream(current() / "stats.json") << "neu";
  std::ofstream(current() / "logs" / "zarvo-voice.2024-06-01.log") << "neu";
  std::ofstream(earlier() / "ziele.json") << "alt";
  std::ofstream(current() / "ziele.json") << "neu";
  // The files were written within moments of each other, so their times are set by hand, an hour
  // apart. For stats.json the new folder's file is the later one, for ziele.json the earlier
  // folder's, so a rule that favoured one side would fail on one of them.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(earlier() / "stats.json", now - std::chrono::hours(1));
  fs::last_write_time(current() / "stats.json", now);
  fs::last_write_time(earlier() / "ziele.json", now);
  fs::last_write_time(current() / "ziele.json", now - std::chrono::hours(1));
  // Occupies the name that the losing stats.json would get.
  std::ofstream(earlier() / "stats.json.alt") << "noch älter";

  ASSERT_TRUE(std::holds_alternative<DataFolderMoved>(migrate_data_folder(root_.path())));

  EXPECT_FALSE(fs::exists(earlier()));
  EXPECT_EQ(read(current() / "settings.json"), "{}");
  EXPECT_EQ(read(current() / "stats.json"), "neu");
  EXPECT_EQ(read(current() / "stats.json.alt"), "noch älter");
  // The earlier stats.json is an hour older and loses its name; stats.json.alt is already taken,
  // so it goes to .alt2 and nothing is overwritten.
  EXPECT_EQ(read(current() / "stats.json.alt2"), "alt");
  EXPECT_EQ(read(current() / "ziele.json"), "alt");
  // Here the new folder's file is the older one and steps aside, and .alt is still free.
  EXPECT_EQ(read(current() / "ziele.json.alt"), "neu");
  EXPECT_EQ(read(current() / "logs" / "zarvo-voice.2024-01-01.log"), "alt");
  EXPECT_EQ(read(current() / "logs" / "zarvo-voice.2024-06-01.log"), "neu");
  EXPECT_EQ(read(current() / "models" / "ggml-large-v3-turbo.bin"), "modell");
}

TEST(DataFolderMoveOutcome, WithoutADataRootNothingIsTouched) {
  // A missing root has an outcome of its own, distinct from a root where there was nothing to
  // move.
  EXPECT_TRUE(std::holds_alternative<NoDataRoot>(migrate_data_folder(std::nullopt)));
}

TEST(DataFolderMoveOutcome, OnlyAMoveAndAFailureAreLogged) {
  log::LogCapture logs;
  log_data_folder_migration(DataFolderNotMoved{});
  log_data_folder_migration(NoDataRoot{});
  // Checked before the other two outcomes are logged, so that a line from the quiet ones cannot be
  // mistaken for theirs.
  EXPECT_TRUE(logs.records().empty());

  log_data_folder_migration(DataFolderMoved{"/d/de.tavrix.app", "/d/de.zarvo.voice"});
  log_data_folder_migration(DataFolderMoveFailed{"Umbenennen fehlgeschlagen: Permission denied (os error 13)"});
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].message, "Anwendungsdaten umgezogen");
  EXPECT_EQ(records[0].field("nach")->value, "/d/de.zarvo.voice");
  EXPECT_EQ(records[1].level, log::Level::error);
  EXPECT_EQ(records[1].message, "Umzug der Anwendungsdaten fehlgeschlagen — die alten Daten liegen unverändert weiter");
  // The reason from the outcome reaches the log unchanged as a field, while the message itself
  // stays fixed and can be searched for.
  EXPECT_EQ(records[1].field("grund")->value, "Umbenennen fehlgeschlagen: Permission denied (os error 13)");
  EXPECT_EQ(records[1].target, kLibLogTarget);
}

}  // namespace
}  // namespace zarvo::lib
