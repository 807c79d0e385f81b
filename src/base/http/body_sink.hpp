#pragma once
// Where a streamed response body goes, piece by piece as it arrives, so that
// nothing holds a whole download in memory.

#include <expected>
#include <string>
#include <string_view>

#include "base/http/response.hpp"

namespace zarvo::http {

enum class BodyWanted : bool { no, yes };

class BodySink {
 public:
  virtual ~BodySink() = default;

  // Once per request with the head of the final response, before its first
  // body byte (also when the body is empty). `no` ends the transfer there
  // as a success; an error ends it as a failure of class `sink`.
  virtual std::expected<BodyWanted, std::string> begin(const ResponseHead& head) = 0;
  // Each piece whole; an error ends the transfer as a failure of class `sink`.
  virtual std::expected<void, std::string> write(std::string_view piece) = 0;
};

}  // namespace zarvo::http
