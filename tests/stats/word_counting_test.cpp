/*
 * Checks which pieces of a text count as words, how target names are normalised, and how the count
 * maps are kept within their limits. The word tests drain an iterator over one text, while the
 * pruning tests fill a map to its limit and then count something new through the public functions.
 * Pruning is thus seen only by which keys survive.
 */
#include "stats/word_counting.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zarvo::stats {
namespace {

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  WordIterator iterator(text);
  while (auto word = iterator.next_counted_word()) words.push_back(*word);
  return words;
}

// "Hallo" and "Über" drop out despite their capitals, so words are lowercased before the stop word
// lookup. Hyphens and apostrophes stay inside a word but are stripped at its ends, and digits
// count only along with a letter, as in "2024er".
TEST(WordRule, CountsLettersAndDigitsWithInnerJoinersOnly) {
  const struct {
    std::string_view text;
    std::vector<std::string> words;
  } cases[] = {
      {"Hallo Welt, das ist ein Test.", {"welt", "test"}},
      {"'-Wort-'", {"wort"}},
      {"E-Mail", {"e-mail"}},
      {"don\u2019t", {"don\u2019t"}},
      {"2024 2024er", {"2024er"}},
      {"Über über ÜBERALL", {"überall"}},
      {"ΟΔΟΣ", {"οδος"}},   // the final sigma is lowercased as such
      {"Ⅻ ⅫⅫⅫⅫ ²³⁴⁵", {}},  // numbers of every category are no words
      {"Auto/Bahn+Haus", {"auto", "bahn", "haus"}},
      {"abc - --- ''", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(words_of(c.text), c.words);
  }
}

TEST(WordRule, StopWordsAreLowercaseRowsOfBothLanguages) {
  for (const auto* word : {"hallo", "über", "würde", "zwischen", "about", "would", "your", "also", "will"}) {
    EXPECT_TRUE(is_stop_word(word)) << word;
  }
  EXPECT_FALSE(is_stop_word("Hallo"));
  EXPECT_FALSE(is_stop_word("welt"));
}

TEST(CountTarget, TrimsAndLowercasesAndNamesTheUnknown) {
  CountMap counts;
  count_target(counts, "  Code.EXE ");
  count_target(counts, "code.exe");
  count_target(counts, " \t");
  count_target(counts, std::nullopt);
  EXPECT_EQ(counts, (CountMap{{"<unbekannt>", 2}, {"code.exe", 2}}));
}

TEST(PruneCounts, DropsTheLowestCountsAndAmongThemTheKeysThatSortLast) {
  CountMap counts;
  for (std::size_t i = 0; i < kWordCountLimit - 1; ++i) counts["wort" + std::to_string(10000 + i)] = 2;
  counts["aaaa"] = 1;
  // The map is full before this call, so three new words put it three over. Four keys then have
  // count 1, and "aaaa" stays because it sorts first.
  count_words(counts, "zzzz yyyy bbbb");
  EXPECT_EQ(counts.size(), kWordCountLimit);
  EXPECT_EQ(counts.count("aaaa"), 1u);
  EXPECT_EQ(counts.count("zzzz") + counts.count("yyyy") + counts.count("bbbb"), 0u);
}

TEST(PruneCounts, TargetsKeepTheTwoHundredLargest) {
  CountMap counts;
  for (int i = 0; i < 200; ++i) counts["p" + std::to_string(100 + i) + ".exe"] = 5;
  count_target(counts, "neu.exe");
  EXPECT_EQ(counts.size(), kTargetCountLimit);
  EXPECT_EQ(counts.count("neu.exe"), 0u) << "a program counted for the first time can go again at once";
  counts["p100.exe"] = 1;
  // Both programs now stand at 1, and "neu.exe" sorts before "p100.exe", so this time the older
  // one goes.
  count_target(counts, "neu.exe");
  count_target(counts, "neu.exe");
  EXPECT_EQ(counts.count("p100.exe"), 0u);
}

}  // namespace
}  // namespace zarvo::stats
