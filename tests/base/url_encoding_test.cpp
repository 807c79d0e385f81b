#include "base/url_encoding.hpp"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// The two rules side by side: they part at the blank, '*', '~' and '+'.
TEST(UrlEncoding, PercentAndFormRulesDifferOnlyWhereTheirStandardsDo) {
  struct Case {
    std::string_view text, percent, form;
  };
  const Case cases[] = {
      {"Az09-._", "Az09-._", "Az09-._"},
      {"a b", "a%20b", "a+b"},
      {"*", "%2A", "*"},
      {"~", "~", "%7E"},
      {"+", "%2B", "%2B"},
      {"ä/?=&%", "%C3%A4%2F%3F%3D%26%25", "%C3%A4%2F%3F%3D%26%25"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode(c.text), c.percent) << c.text;
    EXPECT_EQ(form_url_encode(c.text), c.form) << c.text;
  }
}

}  // namespace
}  // namespace zarvo
