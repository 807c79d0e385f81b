/*
 * Decides whether a model's answer may replace the raw text, and records the outcome for the
 * history. A failed request falls back to the raw text at once. An answer is stripped of thinking
 * blocks and wrapping quotes, then tested for code fences, typical chatbot openings and a
 * plausible length. Whatever fails a test is discarded whole in favour of the raw text, and both
 * outcomes leave with a filled history entry.
 */
#include "llm/nachfilter.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <ranges>
#include <vector>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "llm/verlauf.hpp"

namespace zarvo::llm {
namespace {

constexpr std::string_view kUnpassend = "unpassende Antwort";
constexpr std::string_view kFilterGrund = "Die Antwort hat den Nachfilter nicht bestanden.";

struct QuotePair {
  std::string_view opening;
  std::string_view closing;
};
constexpr std::array<QuotePair, 5> kQuotePairs = {{
    {"\"", "\""},
    {"'", "'"},
    {"\u201E", "\u201C"},
    {"\u00BB", "\u00AB"},
    {"\u00AB", "\u00BB"},
}};

// Compared with the start of the lowercased answer, so entries must be lowercase themselves. They
// apply to every job.
constexpr std::array<std::string_view, 16> kAlwaysRejected = {
    "der überarbeitete",
    "korrigierter text",
    "hier ist der korrigierte",
    "hier ist die übersetzung",
    "hier ist der übersetzte",
    "hier ist der auftrag",
    "hier ist dein prompt",
    "ich kann diese anweisung",
    "als ki",
    "als sprachmodell",
    "as an ai",
    "as a language model",
    "here is the corrected",
    "here is the translation",
    "here is the translated",
    "ich kann dir dabei nicht",
};

// Openings that a dictation may rightly have too, so they count against a Korrektur only if the
// input does not begin likewise. The comma in "klar," and "sicher," keeps "Klares Wetter" and
// "Sicherlich" from matching.
constexpr std::array<std::string_view, 15> kKorrekturPreambles = {
    "natürlich", "gerne",     "hier ist",  "hier der", "hier die", "klar,", "selbstverständlich", "sicher,", "ich habe",
    "sure",      "certainly", "of course", "here is",  "here's",   "i've",
};

// Compared with normalised words, so entries are lowercase and without punctuation.
constexpr std::array<std::string_view, 10> kFillers = {"hm", "ja", "na", "ne", "so", "äh", "und", "also", "ähm", "öhm"};

// Changes ASCII letters alone, which keeps the byte length: `cut_blocks` uses offsets found in
// this copy to erase from the original. Full Unicode lowercasing can change lengths and would
// shift them.
std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Cuts every <tag>…</tag> block; false for an opening without its closing.
bool cut_blocks(std::string& answer, std::string_view opening, std::string_view closing) {
  // Searches anew after each cut, because the erase moves the offsets. In "<think>a</think>Hallo"
  // the tags are found at 0 and 8, so 16 bytes go and "Hallo" stays.
  for (;;) {
    const std::string lower = ascii_lowercase(answer);
    const auto open = lower.find(opening);
    if (open == std::string::npos) return true;
    const auto close = lower.find(closing, open + opening.size());
    if (close == std::string::npos) return false;
    answer.erase(open, close + closing.size() - open);
  }
}

// Removes one pair at most and returns a view into `text`. A closing mark inside means the outer
// marks do not belong together: "Ja" und "Nein" keeps its quotes.
std::string_view without_wrapping_quotes(std::string_view text) {
  for (const auto& pair : kQuotePairs) {
    if (!text.starts_with(pair.opening)) continue;
    const auto rest = text.substr(pair.opening.size());
    if (!rest.ends_with(pair.closing)) continue;
    const auto inner = rest.substr(0, rest.size() - pair.closing.size());
    if (inner.find(pair.closing) != std::string_view::npos) continue;
    return text::trim(inner);
  }
  return text;
}

bool starts_with_any(std::string_view text, std::span<const std::string_view> phrases) {
  return std::ranges::any_of(phrases, [&](std::string_view phrase) { return text.starts_with(phrase); });
}

// Stops at the maximum instead of wrapping around, which would turn a huge upper bound into a tiny
// one.
std::uint64_t saturating_triple(std::uint64_t value) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  return value > kMax / 3 ? kMax : value * 3;
}

// Lengths are in characters. The fixed floors give short inputs room to grow, and the lower bounds
// catch answers that lost most of the text. Korrektur with 10 in allows up to 40 out; with 60 in
// it allows 20 to 180. Befehl with 200 in allows 20 to 600, and from 30 characters on its lower
// bound no longer applies.
bool length_fits(Auftrag auftrag, std::uint64_t in, std::uint64_t out) {
  switch (auftrag) {
    case Auftrag::Korrektur:
      return out <= std::max<std::uint64_t>(40, saturating_triple(in)) && (in < 40 || 3 * out >= in);
    case Auftrag::Prompt:
      return out <= std::max<std::uint64_t>(200, saturating_triple(in)) && (in < 40 || 3 * out >= in);
    case Auftrag::Befehl:
    case Auftrag::Bearbeiten:
      return out <= std::max<std::uint64_t>(120, saturating_triple(in)) && (out >= 30 || 10 * out >= in);
  }
  return false;
}

std::vector<std::string> significant_words(std::string_view text) {
  std::vector<std::string> words;
  for (auto piece : std::views::split(text::squeeze_white_space(text), ' ')) {
    // A piece of punctuation alone, such as a dash, normalises to nothing and is not counted as a
    // word.
    auto word = wort_normalisieren(std::string_view(piece.begin(), piece.end()));
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

// Length in bytes of the UTF-8 sequence that begins with `lead`.
std::size_t sequence_length(unsigned char lead) {
  // Expects a lead byte, so callers must step through the text from one sequence start to the
  // next.
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

// Needs a piece of one whole sequence, not empty. The shifted mask strips the length bits from the
// lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four. For "ä", C3 A4, that gives 3, then
// 3 * 64 + 0x24 = 0xE4.
char32_t decode(std::string_view piece) {
  const auto lead = static_cast<unsigned char>(piece.front());
  if (piece.size() == 1) return lead;
  char32_t c = lead & (0x7F >> piece.size());
  for (std::size_t i = 1; i < piece.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(piece[i]) & 0x3F);
  return c;
}

std::vector<std::string_view> scalars(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < text.size();) {
    // Clipped to what is left, so a sequence cut off at the end gives a shorter last piece.
    const auto length = std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
    pieces.push_back(text.substr(at, length));
    at += length;
  }
  return pieces;
}

double milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

Nachbearbeitung finished(Ausgang ausgang, std::optional<std::string> grund, std::string text, VerlaufFelder felder) {
  // Set here so that the history entry and the returned outcome cannot differ.
  felder.ergebnis = ausgang;
  return {ausgang, std::move(grund), std::move(text), verlauf_eintrag(felder)};
}

}  // namespace

// Strips everything but letters and digits from both ends and lowercases the rest: "(Hallo!)"
// becomes "hallo", while the apostrophe in "geht's" stays. The pieces are views into `wort`, so
// their data pointers give the byte offsets to cut at. A word without such a character gives an
// empty string.
std::string wort_normalisieren(std::string_view wort) {
  const auto pieces = scalars(wort);
  const auto keeps = [](std::string_view piece) { return text::is_alphanumeric(decode(piece)); };
  const auto first = std::ranges::find_if(pieces, keeps);
  if (first == pieces.end()) return {};
  // `base()` of the reverse search points one past the last kept piece, hence the `last - 1`
  // below. That piece exists, since the forward search found one.
  const auto last = std::ranges::find_if(pieces.rbegin(), pieces.rend(), keeps).base();
  const auto begin = first->data() - wort.data();
  const auto end = (last - 1)->data() + (last - 1)->size() - wort.data();
  return text::to_lowercase(wort.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

// Skips leading fillers of the input, which a correction tends to drop, then compares up to two
// words. A word matches if either is a prefix of the other, so "komm" and "komme" agree. For "ähm
// gerne komme ich" the answer "Gerne komme ich." passes.
bool antwort_beginnt_wie_eingabe(std::string_view eingabe, std::string_view antwort) {
  auto input = significant_words(eingabe);
  const auto filler = std::ranges::find_if(
      input, [](const std::string& word) { return std::ranges::find(kFillers, word) == kFillers.end(); });
  input.erase(input.begin(), filler);
  const auto answer = significant_words(antwort);
  // With no words left on one side there is nothing to contradict, and the result is true.
  const std::size_t pairs = std::min({input.size(), answer.size(), std::size_t{2}});
  for (std::size_t i = 0; i < pairs; ++i) {
    if (!input[i].starts_with(answer[i]) && !answer[i].starts_with(input[i])) return false;
  }
  return true;
}

std::optional<std::string> antwort_filtern(std::string antwort, Auftrag auftrag, std::string_view eingabe) {
  // Neither tag is a prefix of the other because of the closing bracket, so each needs its own
  // pass. A block left open rejects the answer, as nothing shows where the thinking ends.
  if (!cut_blocks(antwort, "<think>", "</think>") || !cut_blocks(antwort, "<thinking>", "</thinking>")) {
    return std::nullopt;
  }
  // Quotes are looked at after the blocks are gone, since a block in front would hide them. The
  // result is a view into `antwort`, so it is copied on return.
  const auto filtered = without_wrapping_quotes(text::trim(antwort));
  if (filtered.empty() || filtered.find("```") != std::string_view::npos) return std::nullopt;
  const auto lower = text::to_lowercase(filtered);
  if (starts_with_any(lower, kAlwaysRejected)) return std::nullopt;
  // Lets a dictation that itself begins with "Gerne" keep that word in its correction.
  if (auftrag == Auftrag::Korrektur && starts_with_any(lower, kKorrekturPreambles) &&
      !antwort_beginnt_wie_eingabe(eingabe, filtered)) {
    return std::nullopt;
  }
  // The input is trimmed as the answer was, so blank edges do not shift the bounds.
  if (!length_fits(auftrag, text::char_count(text::trim(eingabe)), text::char_count(filtered))) return std::nullopt;
  return std::string(filtered);
}

Nachbearbeitung nachfilter(Result<std::string> antwort, FilterEingang eingang, const core::Settings& einstellungen,
                           const Zeitnahme& zeitnahme) {
  // Held at zero or above, should the start lie after this reading.
  const auto elapsed =
      std::max(std::chrono::steady_clock::now() - zeitnahme.start, std::chrono::steady_clock::duration::zero());
  VerlaufFelder felder{
      .zeitpunkt_ms = jetzt_unix_ms(),
      .anbieter = einstellungen.gemini.provider,
      .modell = modell_des_anbieters(einstellungen.gemini),
      .auftrag = eingang.auftrag,
      .weg = zeitnahme.weg,
      .dauer_ms = milliseconds(elapsed),
      .zeitlimit_ms = milliseconds(zeitnahme.zeitlimit),
  };
  if (zeitnahme.angenommen_nach) felder.angenommen_nach_ms = milliseconds(*zeitnahme.angenommen_nach);
  // The caller gets the short reason "Fehler", the history the full message. Rounding up matters
  // for the time limit: an end at 9999.2 ms against 10000 ms counts as having reached it.
  if (!antwort) {
    log::warn(kLlmLogTarget, "nicht verwendbar, Rohtext gilt", {{"wer", eingang.wer}, {"error", antwort.error()}});
    felder.grund = antwort.error().message();
    // The transfer keeps its time limit in whole milliseconds and ends up to
    // one millisecond early by this clock.
    felder.zeitlimit_gerissen = std::chrono::ceil<std::chrono::milliseconds>(elapsed) >= zeitnahme.zeitlimit;
    return finished(Ausgang::verworfen, "Fehler", std::move(eingang.rohtext), std::move(felder));
  }
  auto accepted = antwort_filtern(std::move(*antwort), eingang.auftrag, eingang.eingabe);
  if (!accepted) {
    log::info(kLlmLogTarget, "Antwort verworfen, Rohtext gilt",
              {{"wer", eingang.wer}, {"auftrag", auftrag_name(eingang.auftrag)}});
    // The history gets the full sentence here, the returned result the short reason.
    felder.grund = std::string(kFilterGrund);
    return finished(Ausgang::verworfen, std::string(kUnpassend), std::move(eingang.rohtext), std::move(felder));
  }
  return finished(Ausgang::uebernommen, std::nullopt, std::move(*accepted), std::move(felder));
}

}  // namespace zarvo::llm
