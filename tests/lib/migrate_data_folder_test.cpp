#include "lib/migrate_data_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "lib/logging_setup.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;

enum class Earlier { absent, folder, file };

struct MoveCase {
  std::string name;
  Earlier earlier;
  bool current_exists;
  bool moved;
};

class DataFolderMove : public ::testing::TestWithParam<MoveCase> {
 protected:
  fs::path earlier() const { return root_.path() / "de.tavrix.app"; }
  fs::path current() const { return root_.path() / "de.zarvo.voice"; }
  testing::TempDir root_;
};

TEST_P(DataFolderMove, MovesOnlyAnEarlierFolderIntoAFreeName) {
  const auto& c = GetParam();
  if (c.earlier == Earlier::folder) {
    fs::create_directories(earlier() / "logs");
    std::ofstream(earlier() / "settings.json") << "{}";
  } else if (c.earlier == Earlier::file) {
    std::ofstream(earlier()) << "kein Ordner";
  }
  if (c.current_exists) fs::create_directories(current());

  const auto outcome = migrate_data_folder(root_.path());

  if (c.moved) {
    const auto* moved = std::get_if<DataFolderMoved>(&outcome);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->von, earlier());
    EXPECT_EQ(moved->nach, current());
    EXPECT_TRUE(fs::is_regular_file(current() / "settings.json"));
    EXPECT_TRUE(fs::is_directory(current() / "logs"));
    EXPECT_FALSE(fs::exists(earlier()));
  } else {
    EXPECT_TRUE(std::holds_alternative<DataFolderNotMoved>(outcome));
    EXPECT_EQ(fs::exists(earlier()), c.earlier != Earlier::absent) << "the earlier entry stays as it was";
    EXPECT_FALSE(fs::exists(current() / "settings.json"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFolderMove,
                         ::testing::Values(MoveCase{"OnlyEarlierFolder", Earlier::folder, false, true},
                                           MoveCase{"BothFolders", Earlier::folder, true, false},
                                           MoveCase{"EarlierIsAFile", Earlier::file, false, false},
                                           MoveCase{"NoEarlierFolder", Earlier::absent, false, false}),
                         [](const auto& info) { return info.param.name; });

TEST(DataFolderMoveOutcome, WithoutADataRootNothingIsTouched) {
  EXPECT_TRUE(std::holds_alternative<NoDataRoot>(migrate_data_folder(std::nullopt)));
}

TEST(DataFolderMoveOutcome, OnlyAMoveAndAFailureAreLogged) {
  log::LogCapture logs;
  log_data_folder_migration(DataFolderNotMoved{});
  log_data_folder_migration(NoDataRoot{});
  EXPECT_TRUE(logs.records().empty());

  log_data_folder_migration(DataFolderMoved{"/d/de.tavrix.app", "/d/de.zarvo.voice"});
  log_data_folder_migration(DataFolderMoveFailed{"Umbenennen fehlgeschlagen: Permission denied (os error 13)"});
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].message, "Anwendungsdaten umgezogen");
  EXPECT_EQ(records[0].field("nach")->value, "/d/de.zarvo.voice");
  EXPECT_EQ(records[1].level, log::Level::error);
  EXPECT_EQ(records[1].message,
            "Umzug der Anwendungsdaten fehlgeschlagen — die alten Daten liegen unverändert weiter");
  EXPECT_EQ(records[1].field("grund")->value, "Umbenennen fehlgeschlagen: Permission denied (os error 13)");
  EXPECT_EQ(records[1].target, kLibLogTarget);
}

}  // namespace
}  // namespace zarvo::lib
