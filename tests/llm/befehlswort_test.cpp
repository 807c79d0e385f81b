#include "llm/befehlswort.hpp"

#include <gtest/gtest.h>

namespace zarvo::llm {
namespace {

struct Case {
  const char* dictation;
  std::optional<std::string> command_word;
  std::vector<std::string> aliases;
  std::optional<std::string> expected;  // the command text, none: no command
};

TEST(Befehlswort, FindsTheCommandWordAtEitherEndOfTheDictation) {
  const Case cases[] = {
      {"Zarvo, übersetze das ins Englische: Wir treffen uns morgen.",
       std::nullopt,
       {},
       "übersetze das ins Englische: Wir treffen uns morgen."},
      {"Sah wo, übersetze das ins Englische: Wir treffen uns morgen.",
       std::nullopt,
       {},
       "übersetze das ins Englische: Wir treffen uns morgen."},
      {"zorvo: kürzer bitte", std::nullopt, {}, "kürzer bitte"},
      // The trailing comma of the remaining words stays.
      {"Mach das förmlicher, Zarvo", std::nullopt, {}, "Mach das förmlicher,"},
      // Only the command word: the whole dictation is a correction.
      {"Zarvo.", std::nullopt, {}, std::nullopt},
      {"Zarvo \u2014 ... mach Stichpunkte", std::nullopt, {}, "mach Stichpunkte"},
      // The product word inside the dictation is no command.
      {"Ich sage Zarvo zu ihm", std::nullopt, {}, std::nullopt},
      // Another command word: the misheard product word no longer counts.
      {"Sah wo, kürzer bitte", "Jarvis", {}, std::nullopt},
      {"Jarvis, kürzer bitte", " Jarvis ", {}, "kürzer bitte"},
      {"ZARVO kürzer", "zarvo", {}, "kürzer"},
      // Blank switches detection off, aliases included.
      {"Zarvo, kürzer bitte", "   ", {"Computer"}, std::nullopt},
      {"Computer, kürzer bitte", "   ", {"Computer"}, std::nullopt},
      {"Hey Computer eins, kürzer bitte", "Jarvis", {"Hey Computer 1", "Hey Computer eins"}, "kürzer bitte"},
      // Candidates that normalise to nothing are dropped.
      {"... kürzer", "Jarvis", {"..."}, std::nullopt},
      {"", std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    core::GeminiSettings settings;
    settings.command_word = c.command_word;
    settings.command_word_aliases = c.aliases;
    EXPECT_EQ(befehl_finden(c.dictation, settings), c.expected) << c.dictation;
  }
}

TEST(Befehlswort, KeepsLettersAndDigitsLowerCased) {
  EXPECT_EQ(befehlswort_woerter("Sah wo"), "sahwo");
  EXPECT_EQ(befehlswort_woerter("Straße-3!"), "straße3");
  EXPECT_EQ(befehlswort_woerter("İ"), "i\u0307");  // full lower-casing: one character becomes two
}

}  // namespace
}  // namespace zarvo::llm
