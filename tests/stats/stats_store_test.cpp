/*
 * Plants JSON files in a temporary folder, lets a StatsStore load and change them, and compares
 * the store's memory, the files on disk and the captured log messages. The fixture supplies the
 * folder, a clock that moves only when a test advances it, and the log capture. What a test wants
 * read must be written before load(), and a second load() shows what really reached the disk. The
 * last test works without the fixture and gives the store no folder.
 */
#include "stats/stats_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <thread>

#include "base/log.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::stats {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::chrono::system_clock::time_point utc(int y, unsigned m, unsigned d, int hour, int minute) {
  return std::chrono::sys_days(std::chrono::year(y) / m / d) + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next load() reads it. An existing file is replaced.
void write(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// instead of throwing.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Local time is UTC in these tests, so the clock's instants name the day.
class StatsStoreTest : public ::testing::Test {
 protected:
  // tzset() must follow the change of TZ, because the C library keeps its own copy of the zone. In
  // a zone one hour east, 23:59 on 7 March would already count as 8 March, hour 0.
  StatsStoreTest() {
    env_.set("TZ", "UTC");
    ::tzset();
  }
  ~StatsStoreTest() override { ::tzset(); }

  std::shared_ptr<StatsStore> load() { return StatsStore::load(data.path(), clock); }
  fs::path file(std::string_view name) const { return data.path() / name; }

  testing::ScopedEnv env_;
  testing::TempDir data;
  // One minute before midnight, so a single advance(1min) changes both the day and the hour.
  ManualClock clock{utc(2025, 3, 7, 23, 59)};
  log::LogCapture logs;
};

TEST_F(StatsStoreTest, LoadCases) {
  // Limits come from the number types, not from the calendar: hour 24 passes, hour 256 does not
  // fit std::uint8_t, and version 4294967296 is one past std::uint32_t. A repeated fixed field
  // such as "version" or "words" spoils the file, while a repeated day is accepted.
  const struct {
    std::string_view stats_json;
    std::string_view message;  // empty: none of the three messages
    std::uint32_t version;
    std::size_t days;
  } cases[] = {
      {"{}", "Nutzungszahlen geladen", 0, 0},
      {" \t\r\n{\"version\":1,\"days\":{\"2025-03-07\":{\"words\":3}},\"x\":[1,{}]}\n", "Nutzungszahlen geladen", 1, 1},
      {R"({"hours":{"24":5},"days":{"a":{"words":1},"a":{"words":2}}})", "Nutzungszahlen geladen", 0, 1},
      {"{} x", "Nutzungszahlen beschädigt, beginne neu", 0, 0},
      {R"({"version":1,"version":1})", "Nutzungszahlen beschädigt, beginne neu", 0, 0},
      {R"({"hours":{"256":1}})", "Nutzungszahlen beschädigt, beginne neu", 0, 0},
      {R"({"hours":{"-1":1}})", "Nutzungszahlen beschädigt, beginne neu", 0, 0},
      {R"({"days":{"d":{"words":-1}}})", "Nutzungszahlen beschädigt, beginne neu", 0, 0},
      {R"({"days":{"d":{"words":1,"words":1}}})", "Nutzungszahlen beschädigt, beginne neu", 0, 0},
      {"{\"version\":4294967296}", "Nutzungszahlen beschädigt, beginne neu", 0, 0},
      {"{\"days\":{\"\xff\":{}}}", "Nutzungszahlen nicht lesbar", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stats_json);
    // Without this the messages of earlier cases would add to the count of exactly one.
    logs.clear();
    write(file("stats.json"), c.stats_json);
    const auto store = load();
    EXPECT_EQ(store->usage().version, c.version);
    EXPECT_EQ(store->usage().days.size(), c.days);
    EXPECT_EQ(logs.with_message(c.message, kStatsLogTarget).size(), 1u) << logs.text();
    EXPECT_EQ(read(file("stats.json")), c.stats_json) << "loading writes nothing";
  }
  // The loop compares only the number of days, so the values of this case are looked at here.
  write(file("stats.json"), R"({"hours":{"24":5},"days":{"a":{"words":1},"a":{"words":2}}})");
  const auto kept = load()->usage();
  EXPECT_EQ(kept.hours.at(24), 5u);
  EXPECT_EQ(kept.days.at("a").words, 2u) << "a repeated day keeps the later value";
}

TEST_F(StatsStoreTest, CountFilesStartEmptyOnAnyProblem) {
  auto store = load();
  EXPECT_TRUE(logs.records().empty()) << "no files at all: nothing to say";
  write(file("word_counts.json"), R"({"welt":2,"welt":3})");
  write(file("ziele.json"), R"({"kate":-1})");
  store = load();
  EXPECT_EQ(store->word_counts(), (CountMap{{"welt", 3}}));
  EXPECT_TRUE(store->target_counts().empty());
  EXPECT_EQ(logs.with_message("Zielzählung beschädigt, beginne neu").size(), 1u);
  // A directory under the file's name makes the reading itself fail, which is reported differently
  // from damaged content.
  fs::create_directory(file("stats.json"));
  fs::remove(file("word_counts.json"));
  fs::create_directory(file("word_counts.json"));
  logs.clear();
  store = load();
  EXPECT_EQ(logs.with_message("Nutzungszahlen nicht lesbar").size(), 1u);
  EXPECT_TRUE(logs.with_message("Wortzählung beschädigt, beginne neu").empty());
}

TEST_F(StatsStoreTest, RecordingWritesTheThreeFilesInTheirFormat) {
  auto store = load();
  // The caller's word_count goes into the totals as given; the text serves only the word counts,
  // where four of these six words are left out. The target is trimmed and put in lower case.
  const auto summary = store->record(
      {.text = "Hallo Welt, das ist ein Test.", .target = "  Code.EXE ", .word_count = 6, .spoken_ms = 2500});
  EXPECT_EQ(summary.total_words, 6u);
  EXPECT_EQ(summary.words_today, 6u);
  EXPECT_EQ(read(file("stats.json")), R"({
  "version": 1,
  "days": {
    "2025-03-07": {
      "words": 6,
      "dictations": 1,
      "speech_ms": 2500
    }
  },
  "hours": {
    "23": 6
  }
})");
  EXPECT_EQ(read(file("word_counts.json")), "{\n  \"test\": 1,\n  \"welt\": 1\n}");
  EXPECT_EQ(read(file("ziele.json")), "{\n  \"code.exe\": 1\n}");
  EXPECT_FALSE(fs::exists(file("stats.json.tmp")));

  clock.advance(1min);
  store->record({.word_count = 2, .spoken_ms = 10});
  // Hours add up across days: the new dictation falls in hour 0 of 8 March, and the 6 words of
  // hour 23 stay.
  EXPECT_EQ(store->usage().hours, (std::map<std::uint8_t, std::uint64_t>{{0, 2}, {23, 6}}));
  EXPECT_EQ(store->usage().days.at("2025-03-08").dictations, 1u);
  EXPECT_EQ(load()->usage(), store->usage()) << "what was saved reads back";
}

TEST_F(StatsStoreTest, WithoutCountingOnlyStatsJsonIsWritten) {
  auto store = load();
  store->record({.word_count = 1});
  EXPECT_TRUE(fs::exists(file("stats.json")));
  EXPECT_FALSE(fs::exists(file("word_counts.json")));
  EXPECT_FALSE(fs::exists(file("ziele.json")));
  store->record({.text = "nur", .word_count = 1});
  EXPECT_EQ(read(file("word_counts.json")), "{}") << "saved whenever a text came, even without a counted word";
}

// All counters start at 2^64 - 1 under the clock's own day and hour, so the record hits them.
// Plain addition would wrap: 5 more words would leave 4, one more dictation 0.
TEST_F(StatsStoreTest, CountersSaturate) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  write(file("stats.json"), R"({"days":{"2025-03-07":{"words":18446744073709551615,"dictations":18446744073709551615,)"
                            R"("speech_ms":18446744073709551615}},"hours":{"23":18446744073709551615}})");
  auto store = load();
  store->record({.word_count = 5, .spoken_ms = 5});
  EXPECT_EQ(store->usage().days.at("2025-03-07"), (DayEntry{kMax, kMax, kMax}));
  EXPECT_EQ(store->usage().hours.at(23), kMax);
}

TEST_F(StatsStoreTest, ASaveAfterAFailedRenameReplacesTheOldTemporaryFile) {
  write(file("stats.json.tmp"), "alt");
  // A file cannot be renamed onto a directory, so the save fails at its last step; record() only
  // logs that.
  fs::create_directory(file("stats.json"));
  write(file("stats.json") / "x", "");
  auto store = load();
  store->record({.word_count = 1});
  EXPECT_EQ(logs.with_message("Nutzungszahlen nicht speicherbar").size(), 1u);
  fs::remove_all(file("stats.json"));
  EXPECT_TRUE(store->save_stats_file());
  EXPECT_EQ(load()->usage().days.size(), 1u) << "the data changed in memory is written by the next save";
}

TEST_F(StatsStoreTest, Deletions) {
  auto store = load();
  store->delete_word_counts();
  EXPECT_TRUE(logs.records().empty()) << "empty map, no file";
  store->record({.text = "Wort", .word_count = 1});
  fs::remove(file("word_counts.json"));
  store->delete_word_counts();
  EXPECT_TRUE(store->word_counts().empty());
  EXPECT_TRUE(logs.with_message("Wortzählung gelöscht").empty()) << "no file: nothing to report";
  // The store has counted no target, yet the file on disk is removed and reported.
  write(file("ziele.json"), "{}");
  store->delete_target_counts();
  EXPECT_FALSE(fs::exists(file("ziele.json")));
  EXPECT_EQ(logs.with_message("Zielzählung gelöscht").size(), 1u);
}

TEST_F(StatsStoreTest, ResetEmptiesEverythingButTheVersion) {
  auto store = load();
  store->record({.text = "Wort Wort", .target = "kate", .word_count = 2});
  // stats.json is written anew with empty maps, whereas the two count files are deleted.
  store->reset();
  EXPECT_EQ(store->usage(), (StatsFile{1, {}, {}}));
  EXPECT_EQ(read(file("stats.json")), "{\n  \"version\": 1,\n  \"days\": {},\n  \"hours\": {}\n}");
  EXPECT_FALSE(fs::exists(file("word_counts.json")));
  EXPECT_FALSE(fs::exists(file("ziele.json")));
  EXPECT_EQ(logs.with_message("Nutzungszahlen zurückgesetzt").size(), 1u);
}

// Recordings and resets from several threads: whatever order they took,
// the files end as the memory ends.
TEST_F(StatsStoreTest, ConcurrentSavesLeaveMemoryAndDiskEqual) {
  auto store = load();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 40; ++i) {
        // t * 100 + i gives each recording its own word, such as Wort207 for thread 2 at i = 7,
        // while the threads share the targets p0 to p2.
        store->record(
            {.text = "Wort" + std::to_string(t * 100 + i), .target = "p" + std::to_string(i % 3), .word_count = 1});
        if (t == 0 && i % 10 == 9) store->reset();
      }
    });
  }
  // All saves must be over before the reload, or memory and disk could differ for a moment. The
  // final counts depend on when thread 0 resets, so only their equality is checked.
  for (auto& thread : threads) thread.join();
  const auto reloaded = load();
  EXPECT_EQ(reloaded->usage(), store->usage());
  EXPECT_EQ(reloaded->word_counts(), store->word_counts());
  EXPECT_EQ(reloaded->target_counts(), store->target_counts());
}

// With an empty folder path, "stats.json" would resolve against the working directory; the save
// has to return an error instead.
TEST(StatsStoreWithoutDataFolder, SavesFailInsteadOfWritingHere) {
  const auto store = StatsStore::load({});
  const auto saved = store->save_stats_file();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), ErrorKind::config_write);
  EXPECT_FALSE(fs::exists("stats.json"));
}

}  // namespace
}  // namespace zarvo::stats
