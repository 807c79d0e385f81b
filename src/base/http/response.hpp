#pragma once
// What came back: the head of the final response (after redirects) and, for
// requests answered in memory, the body.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http/request.hpp"

namespace zarvo::http {

// "Content-Range: bytes first-last/total"; total is none for "*".
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;

  bool operator==(const ContentRange&) const = default;
};

std::optional<ContentRange> parse_content_range(std::string_view value);

struct ResponseHead {
  int status = 0;
  std::vector<Header> headers;  // in arrival order, values without surrounding blanks

  bool is_success() const { return status >= 200 && status <= 299; }
  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
  // None when absent or not a plain decimal number.
  std::optional<std::uint64_t> content_length() const;
  std::optional<ContentRange> content_range() const;
};

struct Response : ResponseHead {
  std::string body;
};

}  // namespace zarvo::http
