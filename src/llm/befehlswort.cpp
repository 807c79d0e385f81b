/*
 * Detects a command word at either end of a dictation and returns the words on the other side of
 * it. The configured word, its aliases and known mishearings are reduced to keys of letters and
 * digits, and groups of up to three words are reduced the same way before comparing. Case, spacing
 * and punctuation therefore do not affect a match.
 */
#include "llm/befehlswort.hpp"

#include <algorithm>
#include <array>
#include <ranges>
#include <span>
#include <vector>

#include "base/text.hpp"

namespace zarvo::llm {
namespace {

constexpr std::string_view kProductWord = "Zarvo";
// How the recogniser tends to hear the product word.
constexpr std::array<std::string_view, 2> kMisheardProductWord = {"Sah wo", "Zorvo"};
constexpr std::size_t kLongestGroup = 3;

std::vector<std::string> candidates(const core::GeminiSettings& gemini) {
  std::vector<std::string> raw;
  if (!gemini.command_word) {
    raw.emplace_back(kProductWord);
  } else {
    const auto word = text::trim(*gemini.command_word);
    // An unset word falls back to the product word, but a blank one switches detection off,
    // aliases included.
    if (word.empty()) return {};
    raw.emplace_back(word);
  }
  // The mishearings belong to the product word alone and are left out for any other configured
  // word.
  if (text::eq_ignore_ascii_case(raw.front(), kProductWord)) {
    raw.insert(raw.end(), kMisheardProductWord.begin(), kMisheardProductWord.end());
  }
  raw.insert(raw.end(), gemini.command_word_aliases.begin(), gemini.command_word_aliases.end());
  std::vector<std::string> normalised;
  for (const auto& candidate : raw) {
    auto key = befehlswort_woerter(candidate);
    // An empty key would match every group made up of punctuation only, so it is dropped.
    if (!key.empty()) normalised.push_back(std::move(key));
  }
  return normalised;
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  for (auto word : std::views::split(text::squeeze_white_space(text), ' ')) {
    words.emplace_back(word.begin(), word.end());
  }
  return words;
}

std::string joined(std::span<const std::string> words) {
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string_view without_leading_punctuation(std::string_view rest) {
  static constexpr std::string_view kMarks = ",.!-:;?";
  static constexpr std::string_view kEmDash = "\u2014";
  while (!rest.empty()) {
    if (kMarks.find(rest.front()) != std::string_view::npos) {
      rest.remove_prefix(1);
    } else if (rest.starts_with(kEmDash)) {
      // The em dash takes three bytes in UTF-8, so it is matched and removed as a whole, unlike
      // the single-byte marks above.
      rest.remove_prefix(kEmDash.size());
    } else {
      break;
    }
  }
  return rest;
}

// The remaining words with the punctuation in front of them dropped; none
// when nothing is left.
std::optional<std::string> befehlsrest(std::span<const std::string> words) {
  const std::string rest = joined(words);
  const auto command = text::trim(without_leading_punctuation(rest));
  if (command.empty()) return std::nullopt;
  return std::string(command);
}

}  // namespace

std::string befehlswort_woerter(std::string_view text) { return text::alphanumeric_key(text); }

std::optional<std::string> befehl_finden(std::string_view dictation, const core::GeminiSettings& gemini) {
  const auto keys = candidates(gemini);
  if (keys.empty()) return std::nullopt;
  const auto words = words_of(dictation);
  const std::span<const std::string> all(words);
  const auto matches = [&](std::span<const std::string> group) {
    return std::ranges::find(keys, befehlswort_woerter(joined(group))) != keys.end();
  };
  // Longer groups go first, so that with keys "sah" and "sahwo" the dictation "Sah wo kürzer"
  // loses both words. An empty dictation starts at n = 0 and skips the loop.
  for (std::size_t n = std::min(kLongestGroup, words.size()); n >= 1; --n) {
    // For "Zarvo, mach es kürzer" the groups of three and two words fail and "Zarvo," matches,
    // leaving "mach es kürzer". At equal length the opening is preferred to the end, and a match
    // with nothing left gives none without trying shorter groups.
    if (matches(all.first(n))) return befehlsrest(all.subspan(n));
    if (matches(all.last(n))) return befehlsrest(all.first(words.size() - n));
  }
  return std::nullopt;
}

}  // namespace zarvo::llm
