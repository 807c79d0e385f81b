/*
 * Pins down the UTF-8 helpers by example: white space, letters and case go by Unicode rules,
 * lengths and positions are bytes, and counts are code points. The text "aä€😀" comes back in many
 * tests because its characters take 1, 2, 3 and 4 bytes, 10 in all. Ill-formed bytes appear only
 * in the two tests about validity.
 */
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
  // The literal is split because b is a hex digit and would extend the escape before it. FF yields
  // one replacement character; the encoded surrogate ED A0 80 yields three, one for each byte.
  EXPECT_EQ(valid_utf8("\xFF"
                       "b\xED\xA0\x80"),
            "\uFFFDb\uFFFD\uFFFD\uFFFD");
}

TEST(Text, AlphanumericKeyDropsTheRestAndLowerCases) {
  EXPECT_EQ(alphanumeric_key("Straße, 2½!"), "straße2½");
  // The lower-case form is i plus a combining dot. The dot is neither letter nor digit but is
  // kept, since it comes from a letter.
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
  // The capital sigma at the end of the word becomes ς instead of σ.
  EXPECT_EQ(to_lowercase("ΟΔΟΣ"), "οδος");
}

TEST(Text, CountsScalarValues) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("aä€😀"), 4u);
}

TEST(Text, StepsThroughScalarValuesBothWays) {
  const std::string_view text = "aä€😀";
  struct Case {
    std::size_t at;
    char32_t value;
    std::size_t length;
  };
  // Each start is the previous start plus length: 0, 1, 3, 6. Looking back from at + length must
  // find the same character, so for the last one from 6 + 4 = 10, the end of the text.
  for (const auto& [at, value, length] : {Case{0, U'a', 1}, Case{1, U'ä', 2}, Case{3, U'€', 3}, Case{6, U'😀', 4}}) {
    EXPECT_EQ(code_point_at(text, at).value, value) << at;
    EXPECT_EQ(code_point_at(text, at).length, length) << at;
    EXPECT_EQ(code_point_before(text, at + length).value, value) << at;
    EXPECT_EQ(code_point_before(text, at + length).length, length) << at;
  }
}

TEST(Text, PrefixBytesCountsScalarValues) {
  EXPECT_EQ(prefix_bytes("aä€😀", 0), 0u);
  // Three characters take 1 + 2 + 3 = 6 bytes.
  EXPECT_EQ(prefix_bytes("aä€😀", 3), 6u);
  EXPECT_EQ(prefix_bytes("aä€😀", 4), 10u);
  // A count beyond the text stops at its end, here 1 + 2 = 3 bytes.
  EXPECT_EQ(prefix_bytes("aä", 9), 3u);
}

TEST(Text, Utf16CodeUnits) {
  EXPECT_EQ(to_utf16("aä😀"), u"aä😀");
  EXPECT_EQ(to_utf16("😀").size(), 2u);  // one surrogate pair
  EXPECT_EQ(to_utf16(""), u"");
}

TEST(Text, UpToNul) {
  // The length is given, 5 + 2 + 4 = 11, because a view made from the bare literal would already
  // end at the first NUL.
  EXPECT_EQ(up_to_nul(std::string_view("Intel\0\0junk", 11)), "Intel");
  EXPECT_EQ(up_to_nul("kein Ende"), "kein Ende");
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
  // Only ASCII letters are folded, so the umlauts differ here and stay as they are in the
  // upper-casing below.
  EXPECT_FALSE(eq_ignore_ascii_case("ä", "Ä"));
  EXPECT_EQ(ascii_uppercase("strg+ä"), "STRG+ä");
}

}  // namespace
}  // namespace zarvo::text
