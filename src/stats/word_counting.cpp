/*
 * Splits dictated text into words worth counting and keeps the two count maps within their limits.
 * `count_words` pulls words from a `WordIterator`, which cuts the text into runs of letters,
 * digits and joiners, trims and lowercases each run, and skips short words, plain numbers and stop
 * words. `count_target` adds one for a cleaned-up name. Both add first and call `prune_counts`
 * afterwards, once the map has outgrown its limit. Text is walked by code point, because umlauts
 * and the typographic apostrophe take several bytes.
 */
#include "stats/word_counting.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/text.hpp"
#include "stats/saturating.hpp"

namespace zarvo::stats {
namespace {

// 188 German words, then 85 English ones. Rows shorter than four characters
// never take effect (the length test comes first); they stay so that the
// table reads as the list it was taken from.
constexpr std::array<std::string_view, 273> kStopWords{
    "aber",   "alle",    "allem",   "allen",  "aller",   "alles",   "also",   "auch",     "auf",     "aus",
    "bald",   "beim",    "bereits", "bevor",  "bin",     "bis",     "bist",   "damit",    "dann",    "daran",
    "darauf", "darf",    "das",     "dass",   "dein",    "deine",   "dem",    "den",      "denn",    "der",
    "des",    "dessen",  "dich",    "die",    "dies",    "diese",   "diesem", "diesen",   "dieser",  "dieses",
    "dir",    "doch",    "dort",    "durch",  "eben",    "ein",     "eine",   "einem",    "einen",   "einer",
    "eines",  "einfach", "erst",    "etwa",   "etwas",   "euch",    "euer",   "eure",     "fast",    "für",
    "ganz",   "gar",     "gegen",   "gehen",  "geht",    "gemacht", "gerade", "gern",     "gibt",    "gleich",
    "habe",   "haben",   "hallo",   "hast",   "hat",     "hatte",   "hatten", "hier",     "hin",     "ich",
    "ihm",    "ihn",     "ihnen",   "ihr",    "ihre",    "ihrem",   "ihren",  "ihrer",    "immer",   "indem",
    "ist",    "jede",    "jedem",   "jeden",  "jeder",   "jedes",   "jetzt",  "kann",     "kannst",  "kein",
    "keine",  "können",  "könnte",  "lassen", "leider",  "machen",  "macht",  "mal",      "man",     "mehr",
    "mein",   "meine",   "meinem",  "meinen", "meiner",  "mich",    "mir",    "mit",      "muss",    "müssen",
    "nach",   "nein",    "nicht",   "nichts", "noch",    "nun",     "nur",    "oben",     "ober",    "oder",
    "ohne",   "schon",   "sehr",    "sein",   "seine",   "seinem",  "seinen", "seiner",   "seit",    "selbst",
    "sich",   "sie",     "sind",    "sofort", "sogar",   "soll",    "sollen", "sollte",   "sondern", "sonst",
    "später", "über",    "und",     "uns",    "unser",   "unsere",  "unter",  "viel",     "viele",   "vom",
    "von",    "vor",     "waren",   "warum",  "was",     "weil",    "weit",   "welche",   "wenn",    "wer",
    "werde",  "werden",  "wieder",  "wie",    "will",    "wir",     "wird",   "wirklich", "wo",      "wollen",
    "wollte", "worden",  "würde",   "zum",    "zur",     "zwar",    "zwei",   "zwischen", "about",   "after",
    "again",  "also",    "and",     "any",    "are",     "because", "been",   "before",   "being",   "but",
    "can",    "could",   "did",     "does",   "doing",   "done",    "down",   "each",     "even",    "every",
    "for",    "from",    "get",     "got",    "had",     "has",     "have",   "here",     "how",     "into",
    "its",    "just",    "like",    "make",   "many",    "more",    "most",   "much",     "not",     "now",
    "off",    "one",     "only",    "other",  "our",     "out",     "over",   "same",     "she",     "should",
    "some",   "still",   "such",    "than",   "that",    "the",     "their",  "them",     "then",    "there",
    "these",  "they",    "this",    "those",  "through", "too",     "under",  "very",     "was",     "way",
    "well",   "were",    "what",    "when",   "where",   "which",   "while",  "who",      "will",    "with",
    "would",  "you",     "your",
};

// Measured in characters, not bytes: "für" takes four bytes in UTF-8 but has three characters, so
// it is too short.
constexpr std::size_t kShortestWord = 4;

// Apostrophe, hyphen and typographic apostrophe hold a word together, so "E-Mail" and "geht's"
// each stay in one piece.
bool is_word_joiner(char32_t c) { return c == U'\'' || c == U'-' || c == U'\u2019'; }
bool is_word_character(char32_t c) { return text::is_alphanumeric(c) || is_word_joiner(c); }

// The run without apostrophes and hyphens at either end.
std::string_view strip_joiners(std::string_view run) {
  while (!run.empty() && is_word_joiner(text::code_point_at(run, 0).value)) {
    // Steps by the length of the code point, since U+2019 takes three bytes and removing a single
    // one would leave broken text.
    run.remove_prefix(text::code_point_at(run, 0).length);
  }
  while (!run.empty() && is_word_joiner(text::code_point_before(run, run.size()).value)) {
    run.remove_suffix(text::code_point_before(run, run.size()).length);
  }
  return run;
}

// True for "2024", false for "3d". An empty word would give true as well, but the iterator sorts
// those out beforehand.
bool all_numbers(std::string_view word) {
  for (std::size_t at = 0; at < word.size();) {
    const auto c = text::code_point_at(word, at);
    if (!text::is_number(c.value)) return false;
    at += c.length;
  }
  return true;
}

}  // namespace

// In "Die E-Mail: -Termin- 2024" the first call passes over "die" as too short and returns
// "e-mail", the second returns "termin" without its hyphens, and the third skips the number and
// returns nothing. `at_` stays behind the last run taken, so each call goes on where the previous
// one stopped.
std::optional<std::string> WordIterator::next_counted_word() {
  while (at_ < text_.size()) {
    while (at_ < text_.size() && !is_word_character(text::code_point_at(text_, at_).value)) {
      at_ += text::code_point_at(text_, at_).length;
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && is_word_character(text::code_point_at(text_, at_).value)) {
      at_ += text::code_point_at(text_, at_).length;
    }
    const auto stripped = strip_joiners(text_.substr(start, at_ - start));
    // Empty for a run made of joiners alone, such as a dash between spaces, and also when just
    // spaces or punctuation were left at the end of the text. `at_` has moved on in both cases, so
    // the loop comes to an end.
    if (stripped.empty()) continue;
    // Lowercasing has to come before the stop word test, as the table holds lowercase words and is
    // compared exactly.
    auto word = text::to_lowercase(stripped);
    if (text::char_count(word) < kShortestWord || all_numbers(word) || is_stop_word(word)) continue;
    return word;
  }
  return std::nullopt;
}

bool is_stop_word(std::string_view lowercase_word) {
  // A linear search, because the table is not sorted as a whole: the English words follow the
  // German ones, and "also" and "will" appear in both parts. A binary search would miss entries.
  return std::ranges::find(kStopWords, lowercase_word) != kStopWords.end();
}

void count_words(CountMap& counts, std::string_view text) {
  WordIterator words(text);
  while (auto word = words.next_counted_word()) {
    // A new word starts at 0 and becomes 1 on the next line.
    auto& count = counts[std::move(*word)];
    count = saturating_add(count, 1);
  }
  // Pruning waits for the end of the text, so a new word competes with all its occurrences: one
  // said three times enters with 3 instead of being dropped at 1.
  if (counts.size() > kWordCountLimit) prune_counts(counts, kWordCountLimit);
}

// "  Editor " and "editor" share one key. An absent name and one of nothing but white space both
// fall under `kUnknownTarget`, so the dictation is still counted.
void count_target(CountMap& counts, const std::optional<std::string>& name) {
  const auto trimmed = name ? text::trim(*name) : std::string_view();
  std::string key = trimmed.empty() ? std::string(kUnknownTarget) : text::to_lowercase(trimmed);
  auto& count = counts[std::move(key)];
  count = saturating_add(count, 1);
  if (counts.size() > kTargetCountLimit) prune_counts(counts, kTargetCountLimit);
}

// With a limit of 2, the counts a:1, b:3, c:1 are ordered b, a, c, and c is dropped.
void prune_counts(CountMap& counts, std::size_t limit) {
  std::vector<std::pair<std::string, std::uint64_t>> entries(counts.begin(), counts.end());
  // Stable, so that equal counts stay in the order the map handed them out; that order decides
  // which of them survive the cut.
  std::ranges::stable_sort(entries, [](const auto& a, const auto& b) { return a.second > b.second; });
  if (entries.size() > limit) entries.resize(limit);
  // The map is built anew from the kept entries, whose strings are moved rather than copied a
  // second time.
  counts = CountMap(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

}  // namespace zarvo::stats
