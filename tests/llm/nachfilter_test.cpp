/*
 * Checks how a model's answer is accepted or replaced by the raw text. antwort_filtern cleans an
 * answer and tests its form, opening and length against the input; antwort_beginnt_wie_eingabe
 * supplies the comparison of openings. nachfilter takes an answer or a provider error and returns
 * the outcome, the text to use and a JSON entry with timings. The log tests create their
 * LogCapture before calling nachfilter, so that its messages are recorded.
 */
#include "llm/nachfilter.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;

// The input matters as much as the answer: the permitted length depends on it, and some openings
// pass only when the input begins the same way.
struct Case {
  Auftrag auftrag;
  std::string eingabe;
  std::string antwort;
  std::optional<std::string> expected;  // none: rejected
};

// A run of one letter has no quotes, tags or known opening, so only the length can decide.
std::string chars(std::size_t count) { return std::string(count, 'a'); }

TEST(Nachfilter, TakesOnlyAnswersThatPassEveryTest) {
  // Closed thinking blocks are cut out in any case, but an unclosed or mismatched one rejects the
  // answer. "Hier ist der korrigierte Text" is rejected even when the input starts with it, while
  // "Natürlich" and "Gerne" pass if the input does too. For Korrektur the upper limit fits three
  // times the input but at least 40 characters: 10 allows 40, 100 allows 300. Its lower limit is a
  // third, so 34 of 100 passes and 33 does not.
  const Case cases[] = {
      {Auftrag::Korrektur, "hallo welt", "<think>plan</think>Hallo Welt.", "Hallo Welt."},
      {Auftrag::Korrektur, "hallo welt", "<THINK>x</THINK> <Thinking>y</thinking>Hallo Welt.", "Hallo Welt."},
      {Auftrag::Korrektur, "hallo welt", "<think>plan", std::nullopt},
      {Auftrag::Korrektur, "hallo welt", "<thinking>plan</think>Hallo", std::nullopt},
      {Auftrag::Korrektur, "morgen", "\u201EMorgen\u201C", "Morgen"},
      {Auftrag::Korrektur, "morgen", "\u00BB Morgen \u00AB", "Morgen"},
      {Auftrag::Korrektur, "morgen", "'Morgen'", "Morgen"},
      // The inner text holds the closing mark: all marks stay.
      {Auftrag::Korrektur, "er sagt ja", "\"Er sagt \"ja\"\"", "\"Er sagt \"ja\"\""},
      {Auftrag::Korrektur, "morgen", "\"\"", std::nullopt},
      {Auftrag::Korrektur, "morgen", "  \n ", std::nullopt},
      {Auftrag::Befehl, "schreib code", "Hier:\n```\nls\n```", std::nullopt},
      {Auftrag::Korrektur, "Hier ist der korrigierte Text", "Hier ist der korrigierte Text: Hallo", std::nullopt},
      {Auftrag::Prompt, "x", "Hier ist der korrigierte Text: Hallo", std::nullopt},
      {Auftrag::Bearbeiten, "Hallo", "As an AI, I cannot", std::nullopt},
      // Plain prefixes without a word boundary.
      {Auftrag::Korrektur, "als kind war ich oft dort", "Als Kind war ich oft dort.", std::nullopt},
      {Auftrag::Korrektur, "natürlich komme ich morgen", "Natürlich komme ich morgen.", "Natürlich komme ich morgen."},
      {Auftrag::Korrektur, "ich komme morgen", "Natürlich komme ich morgen.", std::nullopt},
      {Auftrag::Korrektur, "äh also gerne doch", "Gerne doch.", "Gerne doch."},
      {Auftrag::Befehl, "Gerne, mach das kürzer", "Gerne, kürzer.", "Gerne, kürzer."},
      // Length windows.
      {Auftrag::Korrektur, chars(10), chars(40), chars(40)},
      {Auftrag::Korrektur, chars(10), chars(41), std::nullopt},
      {Auftrag::Korrektur, chars(100), chars(34), chars(34)},
      {Auftrag::Korrektur, chars(100), chars(33), std::nullopt},
      {Auftrag::Korrektur, chars(100), chars(300), chars(300)},
      {Auftrag::Korrektur, chars(100), chars(301), std::nullopt},
      {Auftrag::Prompt, chars(10), chars(200), chars(200)},
      {Auftrag::Prompt, chars(10), chars(201), std::nullopt},
      {Auftrag::Befehl, chars(20), chars(3), chars(3)},
      {Auftrag::Befehl, chars(25), chars(2), std::nullopt},
      {Auftrag::Befehl, chars(1000), chars(30), chars(30)},
      {Auftrag::Bearbeiten, chars(10), chars(120), chars(120)},
      {Auftrag::Bearbeiten, chars(10), chars(121), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(antwort_filtern(c.antwort, c.auftrag, c.eingabe), c.expected)
        << auftrag_name(c.auftrag) << ": " << c.antwort;
  }
  // Characters count, not bytes.
  std::string umlauts;
  // 40 umlauts are 80 bytes in UTF-8. Counted as bytes they would exceed the limit of 40 that a
  // one-letter input allows.
  for (int i = 0; i < 40; ++i) umlauts += "ä";
  EXPECT_EQ(antwort_filtern(umlauts, Auftrag::Korrektur, "ä"), umlauts);
}

TEST(Nachfilter, BeginningsPairAtMostTwoSignificantWords) {
  // The leading fillers "äh" and "also" are skipped, so "gerne doch" is compared with "Gerne
  // doch".
  EXPECT_TRUE(antwort_beginnt_wie_eingabe("äh also gerne doch", "Gerne doch."));
  EXPECT_TRUE(antwort_beginnt_wie_eingabe("natürlich", "Natürlich komme ich"));
  EXPECT_TRUE(antwort_beginnt_wie_eingabe("sicher kommt er", "Sicher, kommt er nicht?"));
  // "hm" is a filler and leaves nothing to compare; with no pair that differs, the result is true.
  EXPECT_TRUE(antwort_beginnt_wie_eingabe("hm", "Gerne"));  // no pair at all
  EXPECT_FALSE(antwort_beginnt_wie_eingabe("ich komme", "Natürlich komme"));
  // A filler after the first significant word counts.
  EXPECT_FALSE(antwort_beginnt_wie_eingabe("gerne also doch", "Gerne doch"));
  // Punctuation is stripped only at the ends, so the inner hyphen of "A-b" stays and a lone dash
  // becomes empty.
  EXPECT_EQ(wort_normalisieren("«Straße!»"), "straße");
  EXPECT_EQ(wort_normalisieren("—"), "");
  EXPECT_EQ(wort_normalisieren("A-b"), "a-b");
}

core::Settings openrouter_settings() {
  auto settings = core::default_settings();
  settings.gemini.provider = core::Anbieter::openrouter;
  // The blanks around the model let the test below show that the entry holds the trimmed name.
  settings.gemini.openrouter_model = " x/y ";
  return settings;
}

TEST(Nachfilter, AnAcceptedAnswerCompletesTheEntryWithItsTimings) {
  // Moving the start into the past gives a known minimum duration without sleeping. The duration
  // is checked as a lower bound because the call itself takes time.
  const Zeitnahme zeitnahme{.start = std::chrono::steady_clock::now() - 250ms, .zeitlimit = 4000ms};
  const auto result =
      nachfilter(std::string("Hallo Welt."), {Auftrag::Korrektur, "hallo welt", "hallo welt", "OpenRouter"},
                 openrouter_settings(), zeitnahme);
  EXPECT_EQ(result.ausgang, Ausgang::uebernommen);
  EXPECT_EQ(result.text, "Hallo Welt.");
  const auto entry = nlohmann::json::parse(result.eintrag.json);
  EXPECT_EQ(entry["anbieter"], "openrouter");
  EXPECT_EQ(entry["modell"], "x/y");
  EXPECT_EQ(entry["ergebnis"], "übernommen");
  EXPECT_TRUE(entry["grund"].is_null());
  EXPECT_TRUE(entry["weg"].is_null());
  EXPECT_TRUE(entry["angenommenNachMs"].is_null());
  EXPECT_GE(entry["dauerMs"].get<double>(), 250.0);
  EXPECT_EQ(entry["zeitlimitMs"], 4000.0);
  EXPECT_EQ(entry["zeitlimitGerissen"], false);
}

TEST(Nachfilter, ARejectedAnswerKeepsTheRawText) {
  log::LogCapture logs;
  const Zeitnahme zeitnahme{.start = std::chrono::steady_clock::now(), .zeitlimit = 4000ms};
  // The second text is the input for the filter, the third the raw text. They differ here to show
  // that the fallback is "a", not "kürzer: a".
  const auto result = nachfilter(std::string("```"), {Auftrag::Befehl, "kürzer: a", "a", "Gemini"},
                                 core::default_settings(), zeitnahme);
  EXPECT_EQ(result.ausgang, Ausgang::verworfen);
  EXPECT_EQ(result.grund, "unpassende Antwort");
  EXPECT_EQ(result.text, "a");
  EXPECT_EQ(result.eintrag.grund, "Die Antwort hat den Nachfilter nicht bestanden.");
  const auto logged = logs.with_message("Antwort verworfen, Rohtext gilt", kLlmLogTarget);
  // Stops the test before logged[0] is read from an empty list.
  ASSERT_EQ(logged.size(), 1U);
  EXPECT_EQ(logged[0].field("auftrag")->value, "Befehl");
}

TEST(Nachfilter, AProviderErrorAfterTheTimeLimitIsMarkedAsSuch) {
  // Both runs use the same error, so only the time waited can set the mark: 5000 ms is past the
  // limit of 4000 ms, 100 ms is not.
  for (const auto& [waited, late] : {std::pair{5000ms, true}, std::pair{100ms, false}}) {
    log::LogCapture logs;
    const Zeitnahme zeitnahme{.start = std::chrono::steady_clock::now() - waited, .zeitlimit = 4000ms};
    const AppError late_answer(ErrorKind::gemini, "Gemini hat nicht rechtzeitig geantwortet.");
    const auto result = nachfilter(fail(late_answer), {Auftrag::Korrektur, "a b", " a b ", "Gemini"},
                                   core::default_settings(), zeitnahme);
    EXPECT_EQ(result.ausgang, Ausgang::verworfen);
    EXPECT_EQ(result.grund, "Fehler");
    // The raw text comes back with its outer blanks, not the trimmed input.
    EXPECT_EQ(result.text, " a b ");
    const auto entry = nlohmann::json::parse(result.eintrag.json);
    EXPECT_EQ(entry["grund"], late_answer.message());
    EXPECT_EQ(entry["zeitlimitGerissen"], late);
    EXPECT_EQ(logs.with_message("nicht verwendbar, Rohtext gilt", kLlmLogTarget).size(), 1U);
  }
}

}  // namespace
}  // namespace zarvo::llm
