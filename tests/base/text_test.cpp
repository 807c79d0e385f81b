#include "base/text.hpp"

#include <gtest/gtest.h>

namespace zarvo::text {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("  a b \t\n"), "a b");
  // No-break space, ideographic space and NEL are white space; a zero-width
  // space is not.
  EXPECT_EQ(trim("\u00A0\u3000x\u0085"), "x");
  EXPECT_EQ(trim("\u200Bx"), "\u200Bx");
  EXPECT_EQ(trim(" \u2003 "), "");
  EXPECT_TRUE(is_blank("\u2028"));
  EXPECT_FALSE(is_blank("."));
}

TEST(Text, TrimEndKeepsTheStart) {
  EXPECT_EQ(trim_end("  a b \u3000\n"), "  a b");
  EXPECT_EQ(trim_end("x\u200B"), "x\u200B");
  EXPECT_EQ(trim_end(" \u2003 "), "");
}

TEST(Text, SqueezeWhiteSpaceLeavesSingleBlanksBetweenWords) {
  EXPECT_EQ(squeeze_white_space("  ein\t\n zwei\u00A0\u3000drei  "), "ein zwei drei");
  EXPECT_EQ(squeeze_white_space(" \u2003 "), "");
  EXPECT_EQ(squeeze_white_space("a\u200Bb"), "a\u200Bb");
}

TEST(Text, ValidUtf8ReplacesEachIllFormedSequence) {
  EXPECT_EQ(valid_utf8("aä€😀"), "aä€😀");
  EXPECT_EQ(valid_utf8("a\xC3"), "a\uFFFD");
  EXPECT_EQ(valid_utf8("\xFF" "b\xED\xA0\x80"), "\uFFFDb\uFFFD\uFFFD\uFFFD");
}

TEST(Text, AlphanumericKeyDropsTheRestAndLowerCases) {
  EXPECT_EQ(alphanumeric_key("Straße, 2½!"), "straße2½");
  EXPECT_EQ(alphanumeric_key("\u0130-"), "i\u0307");
  EXPECT_EQ(alphanumeric_key(" ,.-"), "");
}

TEST(Text, CodePointClasses) {
  EXPECT_TRUE(is_white_space(U'\u2009'));
  EXPECT_FALSE(is_white_space(U'x'));
  EXPECT_TRUE(is_alphanumeric(U'ä'));
  EXPECT_TRUE(is_alphanumeric(U'\u0663'));  // Arabic-Indic digit three
  EXPECT_TRUE(is_alphanumeric(U'\u2167'));  // Roman numeral eight (Nl)
  EXPECT_TRUE(is_alphanumeric(U'\u00BD'));  // one half (No)
  EXPECT_FALSE(is_alphanumeric(U'-'));
  EXPECT_FALSE(is_alphanumeric(U'\u00A0'));
}

TEST(Text, LowercaseIsFullAndKnowsTheFinalSigma) {
  EXPECT_EQ(to_lowercase("ÄÖÜ Straße"), "äöü straße");
  EXPECT_EQ(to_lowercase("\u0130"), "i\u0307");
  EXPECT_EQ(to_lowercase("ΟΔΟΣ"), "οδος");
}

TEST(Text, CountsScalarValues) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("aä€😀"), 4u);
}

TEST(Text, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("aä€😀"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));              // cut short
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xFF"));
}

TEST(Text, AsciiCaseInsensitiveEquality) {
  EXPECT_TRUE(eq_ignore_ascii_case("Ctrl+Win", "CTRL+win"));
  EXPECT_FALSE(eq_ignore_ascii_case("Ctrl+Win", " Ctrl+Win"));
  EXPECT_FALSE(eq_ignore_ascii_case("ä", "Ä"));
  EXPECT_EQ(ascii_uppercase("strg+ä"), "STRG+ä");
}

}  // namespace
}  // namespace zarvo::text
