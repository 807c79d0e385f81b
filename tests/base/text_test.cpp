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
