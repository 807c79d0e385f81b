/*
 * Checks how the texts of recognised segments become one clean transcript: noise markers go,
 * spaces are evened out and repetition loops shrink to one copy. Each table row is turned into
 * segments and cleaned under a log capture, then both the text and the log are compared. A
 * collapse must leave exactly one log line with the lengths before and after, while the other rows
 * must leave none. The collapsing step is also called directly for its edge cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "speech/transcript_cleanup.hpp"

namespace zarvo::speech {
namespace {

struct CleanupCase {
  std::vector<std::string> segments;
  std::string expected;
  // Lengths count characters, not bytes: "ja ja – ja ja ja ja" is 19 although the dash takes three
  // bytes in UTF-8.
  std::optional<std::pair<int, int>> logged;  // vorher, nachher
};

// GoogleTest finds this by argument lookup and names a failing row by its expected text.
void PrintTo(const CleanupCase& c, std::ostream* out) { *out << '"' << c.expected << '"'; }

class CleanTranscript : public ::testing::TestWithParam<CleanupCase> {};

TEST_P(CleanTranscript, GivesTheCleanedText) {
  const auto& c = GetParam();
  std::vector<TranscriptSegment> segments;
  for (const auto& text : c.segments) segments.push_back({text, 0.0F});
  log::LogCapture capture;

  EXPECT_EQ(clean_transcript(segments), c.expected);

  const auto lines = capture.with_message("Wiederholungsschleife zusammengefasst", "zarvo_voice_lib::speech::engine");
  if (!c.logged) {
    EXPECT_TRUE(lines.empty());
  } else {
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].field("vorher")->value, std::to_string(c.logged->first));
    EXPECT_EQ(lines[0].field("nachher")->value, std::to_string(c.logged->second));
  }
}

// Three equal sentences in a row collapse, two stay; single words need four. Case and the closing
// mark are ignored, and the first copy stays: "Das ist gut. das ist GUT! Das ist gut?" becomes
// "Das ist gut.", 45 to 19 with " Weiter".
INSTANTIATE_TEST_SUITE_P(
    Examples, CleanTranscript,
    ::testing::Values(
        CleanupCase{{}, "", std::nullopt}, CleanupCase{{"  ", "[BLANK_AUDIO]", "(Musik)"}, "", std::nullopt},
        CleanupCase{{"(Musik)", " Hallo Welt. ", "[BLANK_AUDIO]", "*lacht*"}, "Hallo Welt.", std::nullopt},
        CleanupCase{{"(Lachen) Gut (Pause)"}, "(Lachen) Gut (Pause)", std::nullopt},
        CleanupCase{{"(Lachen) gut"}, "(Lachen) gut", std::nullopt},
        CleanupCase{{"()", "**", "(", "["}, "( [", std::nullopt}, CleanupCase{{"*"}, "*", std::nullopt},
        CleanupCase{{"Ja. Ja. Ja. Gut."}, "Ja. Gut.", std::pair{16, 8}},
        CleanupCase{{"Ja. Ja. Gut."}, "Ja. Ja. Gut.", std::nullopt},
        CleanupCase{{"Das ist gut. das ist GUT! Das ist gut? Weiter"}, "Das ist gut. Weiter", std::pair{45, 19}},
        CleanupCase{{"Stopp.Stopp.Stopp."}, "Stopp.Stopp.Stopp.", std::nullopt},
        CleanupCase{{"Stopp. Stopp. Stopp."}, "Stopp.", std::pair{20, 6}},
        CleanupCase{{"nein nein nein"}, "nein nein nein", std::nullopt},
        CleanupCase{{"nein nein nein nein"}, "nein", std::pair{19, 4}},
        CleanupCase{{"ja ja \u2013 ja ja ja ja"}, "ja ja \u2013 ja", std::pair{19, 10}},
        CleanupCase{{"Okay. Okay. Okay."}, "Okay.", std::pair{17, 5}},
        CleanupCase{{"Wirklich\u2026 Wirklich\u2026 Wirklich\u2026 Ja"}, "Wirklich\u2026 Ja", std::pair{32, 12}},
        CleanupCase{{"eins\u00a0zwei\u3000drei  vier", "f\u00fcnf"}, "eins zwei drei vier f\u00fcnf", std::nullopt},
        CleanupCase{
            {"Stra\u00dfe STRASSE stra\u00dfe Strasse"}, "Stra\u00dfe STRASSE stra\u00dfe Strasse", std::nullopt},
        CleanupCase{{"\u00c4rger \u00e4rger \u00c4RGER \u00e4rger"}, "\u00c4rger", std::pair{23, 5}}));

TEST(CollapseRepetitions, EmptyListAndRunOfOne) {
  EXPECT_EQ(collapse_repetitions({}, 3), "");
  // With a minimum of one, two equal pieces already collapse. The pieces bring their own spaces.
  EXPECT_EQ(collapse_repetitions({"a ", "a ", "b"}, 1), "a b");
}

}  // namespace
}  // namespace zarvo::speech
