/*
 * Pins the text for a status code: the number, a blank, then the standard phrase or a fixed
 * marker.
 */
#include "base/http/status_text.hpp"

#include <gtest/gtest.h>

namespace zarvo::http {
namespace {

TEST(StatusText, CodeBlankAndStandardPhraseOrTheUnknownMarker) {
  // The number stays in front even when no phrase is found, as 599, 600 and 0 show.
  const std::pair<int, std::string_view> cases[] = {
      {200, "200 OK"},
      {206, "206 Partial Content"},
      {402, "402 Payment Required"},
      {404, "404 Not Found"},
      {429, "429 Too Many Requests"},
      {503, "503 Service Unavailable"},
      {599, "599 <unknown status code>"},
      {600, "600 <unknown status code>"},
      {0, "0 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text) << status;
}

}  // namespace
}  // namespace zarvo::http
