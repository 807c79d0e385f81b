/*
 * Opens log writers on a temporary folder with a hand-driven clock and then looks at the files
 * left there. Each fixture test first seeds the folder or moves the clock, then opens the writer.
 * Pruning and the choice of the day's file are judged by file names and contents, so a written
 * line has to be flushed, or its writer destroyed, before the file is read. The numbers in these
 * tests rest on a limit of seven log files, today's included.
 */
#include "base/daily_file_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/scoped_time_zone.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::log {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

sys_days day(int y, unsigned m, unsigned d) { return sys_days(year(y) / month(m) / d); }

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DailyFileWriterTest : public ::testing::Test {
 protected:
  // Old files with the modification time in the order of their dates.
  void make_old_files(sys_days first, int count) {
    // The first file gets the oldest time. With a count of 8 it is 192 hours old and the last one
    // 24, so pruning by name and pruning by time would pick the same victims.
    for (int i = 0; i < count; ++i) {
      const auto path = folder.path() / log_file_name(first + days(i));
      std::ofstream(path) << "alt\n";
      fs::last_write_time(path, fs::file_time_type::clock::now() - hours(24 * (count - i)));
    }
  }

  std::set<std::string> file_names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
    return names;
  }

  zarvo::testing::TempDir folder;
};

TEST(LogFileName, HasPrefixUtcDateAndSuffix) {
  const zarvo::testing::ScopedTimeZone zone("America/New_York");  // still the 6th there at 00:00 UTC
  EXPECT_EQ(log_file_name(day(2025, 3, 7)), "zarvo-voice.2025-03-07.log");
  EXPECT_TRUE(is_log_file_name("zarvo-voice.2025-03-07.log"));
  // Each name breaks one part of the pattern: no date, a month of one digit, something after the
  // suffix, another stem, another prefix.
  for (const char* other : {"zarvo-voice.log", "zarvo-voice.2025-3-07.log", "zarvo-voice.2025-03-07.log.gz",
                            "zarvo-voice-notes.log", "other.2025-03-07.log"}) {
    EXPECT_FALSE(is_log_file_name(other)) << other;
  }
}

TEST_F(DailyFileWriterTest, EightOldFilesLoseTheTwoOldestBeforeTheDaysFileOpens) {
  make_old_files(day(2025, 3, 1), 8);
  std::ofstream(folder.path() / "notizen.txt") << "bleibt";
  ManualClock clock(sys_days(day(2025, 3, 20)) + hours(9));
  auto writer = DailyFileWriter::open(folder.path(), clock);
  ASSERT_TRUE(writer.has_value());

  const auto names = file_names();
  EXPECT_FALSE(names.contains("zarvo-voice.2025-03-01.log"));
  EXPECT_FALSE(names.contains("zarvo-voice.2025-03-02.log"));
  EXPECT_TRUE(names.contains("zarvo-voice.2025-03-03.log"));
  EXPECT_TRUE(names.contains("zarvo-voice.2025-03-20.log"));
  EXPECT_TRUE(names.contains("notizen.txt"));
  // Six of the eight old files plus the one for the 20th make seven logs. The eighth entry is the
  // text file, which pruning must not count or touch.
  EXPECT_EQ(names.size(), 7u + 1u);
}

TEST_F(DailyFileWriterTest, ExistingFileOfTheDayIsKeptAndAppendedTo) {
  make_old_files(day(2025, 3, 1), 7);
  // The 7th already has a file, so the folder holds seven logs before and after opening and
  // nothing is removed.
  ManualClock clock(sys_days(day(2025, 3, 7)) + hours(12));
  {
    auto writer = DailyFileWriter::open(folder.path(), clock);
    ASSERT_TRUE(writer.has_value());
    (*writer)->write_line("neu");
    (*writer)->flush();
  }
  EXPECT_EQ(read_text(folder.path() / "zarvo-voice.2025-03-07.log"), "alt\nneu\n");
  EXPECT_EQ(file_names().size(), 7u);
}

TEST_F(DailyFileWriterTest, UtcMidnightBeginsANewFileAndPrunesAgain) {
  make_old_files(day(2025, 3, 1), 6);
  // One second before midnight UTC. The six old files and the one for the 10th fill the limit of
  // seven.
  ManualClock clock(sys_days(day(2025, 3, 10)) + hours(23) + minutes(59) + seconds(59));
  auto writer = DailyFileWriter::open(folder.path(), clock);
  ASSERT_TRUE(writer.has_value());
  (*writer)->write_line("vor Mitternacht");
  // The clock now reads 00:00:01 on the 11th. The next write has to notice this itself, and the
  // new file would be the eighth, so the one for the 1st goes.
  clock.advance(seconds(2));
  (*writer)->write_line("nach Mitternacht");
  (*writer)->flush();

  EXPECT_EQ(read_text(folder.path() / "zarvo-voice.2025-03-10.log"), "vor Mitternacht\n");
  EXPECT_EQ(read_text(folder.path() / "zarvo-voice.2025-03-11.log"), "nach Mitternacht\n");
  EXPECT_EQ((*writer)->current_path(), folder.path() / "zarvo-voice.2025-03-11.log");
  EXPECT_FALSE(file_names().contains("zarvo-voice.2025-03-01.log"));
  EXPECT_EQ(file_names().size(), 7u);
}

TEST_F(DailyFileWriterTest, FolderThatCannotHoldTheFileFails) {
  ManualClock clock;
  // The subfolder does not exist, and opening has to report that instead of creating it.
  EXPECT_FALSE(DailyFileWriter::open(folder.path() / "fehlt", clock).has_value());
}

}  // namespace
}  // namespace zarvo::log
