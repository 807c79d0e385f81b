/*
 * Checks how the head of a response is read: strict parsing of a content range, header lookup that
 * ignores case, and numbers that are empty when absent or malformed.
 */
#include "base/http/response.hpp"

#include <gtest/gtest.h>

namespace zarvo::http {
namespace {

TEST(ContentRange, ParsesOnlyWellFormedByteRanges) {
  // 5-4 ends before it starts, and 0-10/10 names an eleventh byte of ten. A total of `*` is
  // accepted and leaves the size empty.
  const std::pair<std::string_view, std::optional<ContentRange>> cases[] = {
      {"bytes 100-999/1000", ContentRange{100, 999, 1000}},
      {"bytes 0-0/*", ContentRange{0, 0, std::nullopt}},
      {"bytes */1000", std::nullopt},
      {"bytes 5-4/10", std::nullopt},
      {"bytes 0-10/10", std::nullopt},
      {"bytes 1-2/x", std::nullopt},
      {"bytes -1-2/3", std::nullopt},
      {"items 0-1/2", std::nullopt},
  };
  for (const auto& [text, range] : cases) EXPECT_EQ(parse_content_range(text), range) << text;
}

TEST(ResponseHead, HeadersAreFoundWithoutRegardToCase) {
  const ResponseHead head{206,
                          {{"content-length", "900"}, {"Content-Range", "bytes 100-999/1000"}, {"X", "1"}, {"x", "2"}}};
  EXPECT_EQ(head.header("Content-Length"), "900");
  // Both X and x match; the one stored first wins.
  EXPECT_EQ(head.header("X"), "1");
  EXPECT_EQ(head.content_length(), 900u);
  EXPECT_EQ(head.content_range(), (ContentRange{100, 999, 1000}));
  EXPECT_EQ(ResponseHead{}.content_length(), std::nullopt);
  EXPECT_EQ((ResponseHead{200, {{"Content-Length", "12a"}}}.content_length()), std::nullopt);
}

}  // namespace
}  // namespace zarvo::http
