/*
 * Joins the segments into one text with single blanks and then collapses repetitions in two
 * passes, first over sentences and then over words. Each pass splits the text into units that keep
 * their trailing blank, so that plain concatenation restores whatever was not collapsed. The
 * sentence pass is needed because a repeated sentence of several words has no equal neighbouring
 * words.
 */
#include "speech/transcript_cleanup.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"

#include <array>

#include "base/log.hpp"

namespace zarvo::speech {
namespace {

constexpr std::size_t kSentenceRun = 3;
constexpr std::size_t kWordRun = 4;

bool is_bracketed_note(std::string_view text) {
  constexpr std::array<std::pair<char, char>, 3> kPairs{{{'(', ')'}, {'[', ']'}, {'*', '*'}}};
  // Without this check a lone "*" would match as both opening and closing mark.
  if (text.size() < 2) return false;
  for (const auto& [open, close] : kPairs) {
    if (text.front() == open && text.back() == close) {
      // A closing mark inside means more than one note or text in between: "(a) b (c)" is kept.
      return text.substr(1, text.size() - 2).find(close) == std::string_view::npos;
    }
  }
  return false;
}

bool ends_sentence(std::string_view before_blank) {
  if (before_blank.empty()) return false;
  const char last = before_blank.back();
  // The ellipsis takes several bytes in UTF-8, so it is compared as a suffix and not by its last
  // byte.
  return last == '.' || last == '!' || last == '?' || before_blank.ends_with("\u2026");
}

// Cuts after every blank (the blank stays with its unit); `cut_here` decides
// for the text before a blank whether it ends a unit.
template <class CutHere>
std::vector<std::string_view> split_after_blanks(std::string_view text, CutHere cut_here) {
  std::vector<std::string_view> units;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && cut_here(text.substr(start, i - start))) {
      units.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  // The rest has no closing blank: "Ja. Ja. Nein" gives "Ja. ", "Ja. " and "Nein".
  if (start < text.size()) units.push_back(text.substr(start));
  return units;
}

}  // namespace

std::string collapse_repetitions(const std::vector<std::string_view>& units, std::size_t min_run) {
  std::vector<std::string> keys;
  keys.reserve(units.size());
  std::size_t total = 0;
  for (auto unit : units) {
    keys.push_back(text::alphanumeric_key(unit));
    total += unit.size();
  }
  std::string out;
  out.reserve(total);
  std::size_t i = 0;
  while (i < units.size()) {
    std::size_t end = i + 1;
    // A unit with an empty key stands alone, even beside others like it.
    if (!keys[i].empty()) {
      while (end < units.size() && keys[end] == keys[i]) ++end;
    }
    const std::size_t run = end - i;
    // Shorter runs stay whole: with min_run 3, two equal units are both kept and three become one.
    const std::size_t kept = run >= min_run ? 1 : run;
    for (std::size_t k = i; k < i + kept; ++k) out += units[k];
    i = end;
  }
  return out;
}

std::string clean_transcript(const std::vector<TranscriptSegment>& segments) {
  std::string joined;
  for (const auto& segment : segments) {
    const auto trimmed = zarvo::text::trim(segment.text);
    if (trimmed.empty() || is_bracketed_note(trimmed)) continue;
    if (!joined.empty()) joined += ' ';
    joined += trimmed;
  }
  const std::string squeezed = text::squeeze_white_space(joined);

  // The units are views into the string they were cut from, so both strings stay in named locals
  // until collapsed.
  const auto sentences = split_after_blanks(squeezed, ends_sentence);
  const std::string without_loops = collapse_repetitions(sentences, kSentenceRun);
  const auto words = split_after_blanks(without_loops, [](std::string_view) { return true; });
  // Collapsing can leave a blank at the end: "Ja. Ja. Ja." becomes "Ja. " before the trim.
  std::string result(text::trim_end(collapse_repetitions(words, kWordRun)));

  if (result.size() != squeezed.size()) {
    log::info(kSpeechEngineLogTarget, "Wiederholungsschleife zusammengefasst",
              {{"vorher", zarvo::text::char_count(squeezed)}, {"nachher", zarvo::text::char_count(result)}});
  }
  return result;
}

}  // namespace zarvo::speech
