/*
 * Runs expand_snippets over a table of texts and snippet lists and compares each result with the
 * text expected. A keyword matches without regard to letter case and also with points or blanks
 * between its letters, but not as part of a longer word or next to a digit. Snippets work one
 * after another on the same text, so a replacement can itself be expanded by a later one.
 */
#include "core/snippets.hpp"

#include <gtest/gtest.h>

namespace zarvo::core {
namespace {

struct Case {
  std::string text;
  std::vector<Snippet> snippets;
  std::string expected;
};

class SnippetExpansion : public ::testing::TestWithParam<Case> {};

TEST_P(SnippetExpansion, ReplacesAcceptedOccurrences) {
  const auto& c = GetParam();
  EXPECT_EQ(expand_snippets(c.text, c.snippets), c.expected);
}

const std::vector<Snippet> kMfg{{"MfG", "Mit freundlichen Grüßen"}};

// In "Danke, M.f.G." the points between the letters belong to the match and the last one stays,
// which gives "Danke, Gruß."; "z.B. das" keeps its second point for the same reason. Keywords made
// of blanks or points alone hold no letters and match nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetExpansion,
    ::testing::Values(Case{"mfg", kMfg, "Mit freundlichen Grüßen"}, Case{"MFG", kMfg, "Mit freundlichen Grüßen"},
                      Case{"M.f.G", kMfg, "Mit freundlichen Grüßen"}, Case{"m f g", kMfg, "Mit freundlichen Grüßen"},
                      Case{"mfgs", kMfg, "mfgs"}, Case{"xmfg", kMfg, "xmfg"}, Case{"mfg2", kMfg, "mfg2"},
                      Case{"Danke, M.f.G.", {{"mfg", "Gruß"}}, "Danke, Gruß."},
                      Case{"z.B. das", {{"z.B.", "zum Beispiel"}}, "zum Beispiel. das"},
                      // Longest keyword first; the shorter one works on its result.
                      Case{"mfg lg und mfg", {{"mfg", "A"}, {"mfg lg", "B mfg"}}, "B A und A"},
                      // Equal lengths keep the order of the list.
                      Case{"abc", {{"abc", "X"}, {"ABC", "Y"}}, "X"},
                      Case{"gg", {{"gg", "sehr gut lg"}, {"lg", "liebe Grüße"}}, "sehr gut liebe Grüße"},
                      Case{"mfg", {{"  ", "X"}, {"...", "Y"}, {"mfg", ""}}, "mfg"},
                      Case{"darüber und über", {{"über", "ÜBER"}}, "darüber und ÜBER"}, Case{"", kMfg, ""},
                      Case{"nichts davon", kMfg, "nichts davon"},
                      // Matching uses the full lower-case mapping of the keyword's letters.
                      Case{"STRASSE", {{"straße", "Str."}}, "STRASSE"}, Case{"Straße", {{"STRAßE", "Str."}}, "Str."}));

}  // namespace
}  // namespace zarvo::core
