/*
 * Runs protokolldateien_sammeln on real files in a fresh folder for each test. The files get set
 * modification times, because the order of the result, and with it who gets how much of the size
 * budget, depends on them. The cases go from empty input through order and unreadable entries to
 * redaction and the budget.
 */
#include "telemetry/log_collection.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/log.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::telemetry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stream closes at its semicolon, before the time is set; a later flush would move the time to
// the present again.
void write(const fs::path& path, std::string_view text, fs::file_time_type when) {
  std::ofstream(path, std::ios::binary) << text;
  fs::last_write_time(path, when);
}

std::vector<std::string> names(const std::vector<ProtokollDatei>& files) {
  std::vector<std::string> out;
  for (const auto& file : files) out.push_back(file.name);
  return out;
}

class LogCollection : public ::testing::Test {
 protected:
  testing::TempDir logs;
  // Taken once per test, so files written "an hour ago" have exactly equal times however slowly
  // the test runs.
  fs::file_time_type now = fs::file_time_type::clock::now();
};

TEST_F(LogCollection, NoFolderOrNothingInIt) {
  log::LogCapture capture;
  EXPECT_TRUE(protokolldateien_sammeln(std::nullopt).empty());
  fs::create_directory(logs.path() / "unter");
  EXPECT_TRUE(protokolldateien_sammeln(logs.path()).empty());
  // Checked before the missing folder is tried: an absent path and a folder holding only a
  // subfolder log nothing, a missing folder logs one record.
  EXPECT_TRUE(capture.records().empty());
  EXPECT_TRUE(protokolldateien_sammeln(logs.path() / "fehlt").empty());
  EXPECT_EQ(capture.with_message("Protokollverzeichnis nicht lesbar", kLogUploadLogTarget).size(), 1u);
}

TEST_F(LogCollection, NewestFirstEqualTimesByGreaterName) {
  write(logs.path() / "a.log", "a", now - 1h);
  write(logs.path() / "b.txt", "b", now - 1h);
  write(logs.path() / "neu", "n", now);
  fs::create_symlink(logs.path() / "a.log", logs.path() / "verweis");
  // Set after the link was made, and it ages both names: "verweis" and "a.log" now tie at two
  // hours, and the greater name comes first.
  fs::last_write_time(logs.path() / "a.log", now - 2h);
  EXPECT_EQ(names(protokolldateien_sammeln(logs.path())),
            (std::vector<std::string>{"neu", "b.txt", "verweis", "a.log"}))
      << "a link to a file counts as that file, with the file's time and the link's own name";
}

// Entries that are no readable file are passed over one by one; a FIFO
// among them is never opened, which would wait for a writer.
TEST_F(LogCollection, AnEntryThatCannotBeReadLeavesTheOthers) {
  // The two readable files tie on time, so z.log leads. The FIFO and the folder are newer than
  // both and must not push them out.
  write(logs.path() / "a.log", "a", now - 1h);
  write(logs.path() / "z.log", "z", now - 1h);
  fs::create_symlink(logs.path() / "fehlt", logs.path() / "m-verweis");
  ASSERT_EQ(::mkfifo((logs.path() / "n-fifo").c_str(), 0600), 0);
  fs::create_directory(logs.path() / "o-ordner");
  EXPECT_EQ(names(protokolldateien_sammeln(logs.path())), (std::vector<std::string>{"z.log", "a.log"}));
}

// Older files may hold recognised text from a time the setting was on.
TEST_F(LogCollection, RecognisedTextAndTargetsNeverLeave) {
  // The first record goes entirely and is only counted in a line at the top. The second keeps its
  // time and message but loses both values, escaped quotes included. The lone 0xFF byte is not
  // UTF-8 and comes out as U+FFFD.
  write(logs.path() / "alt.log",
        "2025-03-07T10:00:00Z  INFO zarvo_voice_lib::core::session: Erkannter Text text=\"geheim\"\n"
        "2025-03-07T10:00:01Z  INFO zarvo_voice_lib::input: eingefügt ziel=\"Mein \\\"Büro\\\"\" process=kate.exe\n"
        "\xff\n",
        now);
  const auto files = protokolldateien_sammeln(logs.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].inhalt,
            "[1 Zeilen mit erkanntem Text entfernt]\n"
            "2025-03-07T10:00:01Z  INFO zarvo_voice_lib::input: eingefügt ziel=<geschwärzt> process=<geschwärzt>\n"
            "\uFFFD\n");
}

// Lines of 100 bytes, never more than the size asked for: 1 MiB is 1048576 bytes and gives 10485
// lines, or 1048500 bytes.
std::string lines(char c, std::size_t mebibytes) {
  const std::string line = std::string(99, c) + "\n";
  std::string text;
  text.reserve(mebibytes << 20);
  while (text.size() + line.size() <= (mebibytes << 20)) text += line;
  return text;
}

TEST_F(LogCollection, BudgetOverAllFiles) {
  // The ages decide the order here; by name alone the greater one, "3-klein.log", would come
  // first.
  write(logs.path() / "1-gross.log", lines('a', 40), now);
  write(logs.path() / "2-mittel.log", lines('b', 20), now - 1h);
  write(logs.path() / "3-klein.log", lines('c', 1), now - 2h);
  const auto files = protokolldateien_sammeln(logs.path());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_LE(files[0].inhalt.size(), kLogFileLimit);
  // The 200 bytes leave room for a line given up at the cut and for the note about it.
  EXPECT_GT(files[0].inhalt.size(), kLogFileLimit - 200);
  EXPECT_GT(files[1].inhalt.size(), (16u << 20) - 200) << "the rest of the budget";
  EXPECT_TRUE(files[0].inhalt.starts_with("[Anfang gekürzt: "));
  std::size_t total = 0;
  for (const auto& file : files) total += file.inhalt.size();
  EXPECT_LE(total, kLogBudget);
  EXPECT_LT(files[2].inhalt.size(), 200u) << "the third file gets only the few bytes left";
}

}  // namespace
}  // namespace zarvo::telemetry
