#pragma once
// Which words of a dictation count for the word frequencies, and the two
// count maps' update and size rules.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "stats/stats_files.hpp"

namespace zarvo::stats {

inline constexpr std::size_t kWordCountLimit = 4000;
inline constexpr std::size_t kTargetCountLimit = 200;
inline constexpr std::string_view kUnknownTarget = "<unbekannt>";

// Yields the counted words of a text one by one, lowercased, in text order.
class WordIterator {
 public:
  explicit WordIterator(std::string_view text) : text_(text) {}
  // None once the text is used up.
  std::optional<std::string> next_counted_word();

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool is_stop_word(std::string_view lowercase_word);

// Adds the text's counted words, then keeps the 4000 largest counts.
void count_words(CountMap& counts, std::string_view text);
// Adds one for the program (trimmed and lowercased; "<unbekannt>" when the
// name is absent or blank), then keeps the 200 largest counts.
void count_target(CountMap& counts, const std::optional<std::string>& name);
// Keeps the `limit` largest counts; among equal counts the keys that sort first.
void prune_counts(CountMap& counts, std::size_t limit);

}  // namespace zarvo::stats
