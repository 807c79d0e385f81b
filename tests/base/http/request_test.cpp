/*
 * Pins the wire form of request parts: form fields joined in the given order with percent escapes,
 * the content type each body helper adds, and an open-ended range header.
 */
#include "base/http/request.hpp"

#include <gtest/gtest.h>

namespace zarvo::http {
namespace {

TEST(FormEncode, KeepsTheOrderAndEscapesAllButUnreservedBytes) {
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"grant_type", "authorization_code"},
      {"redirect_uri", "http://127.0.0.1/cb?x=1&y"},
      {"note", "a b*-._~ä"},
  };
  // A blank becomes `+`, the bytes `*-._` pass unchanged, `~` turns into %7E, and ä is escaped
  // byte by byte as its UTF-8 pair %C3%A4.
  EXPECT_EQ(form_encode(fields),
            "grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%2Fcb%3Fx%3D1%26y&note=a+b*-._%7E%C3%A4");
}

TEST(Request, BodyHelpersSetTheContentType) {
  const std::pair<std::string_view, std::string_view> fields[] = {{"a", "1"}};
  Request form;
  form.with_form(fields);
  EXPECT_EQ(form.body, "a=1");
  EXPECT_EQ(find_header(form.headers, "content-type"), "application/x-www-form-urlencoded");

  Request json;
  json.with_json(R"({"a":1})").with_header("X-Title", "Zarvo Dedev");
  EXPECT_EQ(json.headers, (std::vector<Header>{{"Content-Type", "application/json"}, {"X-Title", "Zarvo Dedev"}}));
}

TEST(Request, RangeFromAnOffset) { EXPECT_EQ(range_from(100), (Header{"Range", "bytes=100-"})); }

}  // namespace
}  // namespace zarvo::http
