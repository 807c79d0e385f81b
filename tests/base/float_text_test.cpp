/*
 * Pins the exact text of numbers in two layouts: the JSON one, which keeps a fraction and switches
 * to exponents, and the plain one, which does neither.
 */
#include "base/float_text.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(FloatText, DoubleJsonTextMatchesTheRustLayout) {
  const std::pair<double, const char*> cases[] = {
      {4000.0, "4000.0"},   {1e3, "1000.0"},      {0.5, "0.5"},         {1e20, "1e20"},
      {1e-7, "1e-7"},       {1.5e300, "1.5e300"}, {-0.0, "-0.0"},       {1e15, "1000000000000000.0"},
      {1e16, "1e16"},       {0.0001, "0.0001"},   {0.00001, "0.00001"}, {0.000001, "1e-6"},
      {123.456, "123.456"}, {-2.5, "-2.5"},
  };
  // The switch to exponents lies between 1e15 and 1e16 at the top and between 0.00001 and 0.000001
  // at the bottom.
  for (const auto& [value, text] : cases) EXPECT_EQ(float_json_text(value), text) << value;
  EXPECT_EQ(float_json_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(float_json_text(std::nan("")), "NaN");
}

// For float the limits differ from double: 1e12 is written out and 1e13 is not, while 1e-6 is
// still plain. Converting to double first would also expose digits, as 0.1f is not the double 0.1.
TEST(FloatText, FloatJsonTextIsTheShortestRoundTrip) {
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1.0"},       {0.5f, "0.5"},   {4.0000005f, "4.0000005"},
      {0.1f, "0.1"},       {1e13f, "1e13"}, {1e12f, "1000000000000.0"},
      {1e-6f, "0.000001"}, {1e-7f, "1e-7"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(float_json_text(value), text) << value;
}

TEST(FloatText, PlainTextHasNoExponentAndNoFractionWhenWhole) {
  const std::pair<float, const char*> cases[] = {
      {150.0f, "150"},
      {4.5f, "4.5"},
      {5.0f, "5"},
      {-0.5f, "-0.5"},
      {4.0000005f, "4.0000005"},
      {1e20f, "100000000000000000000"},
      {1e-7f, "0.0000001"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  // Even 1e20 is written digit by digit, and 150 loses its ".0".
  for (const auto& [value, text] : cases) EXPECT_EQ(float_plain_text(value), text) << value;
}

}  // namespace
}  // namespace zarvo
