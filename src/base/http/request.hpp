#pragma once
// One HTTP request: method, address, headers in their order, body and the
// limits that apply to this exchange alone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo::http {

enum class Method : std::uint8_t { get, head, post, put, patch, delete_ };

std::string_view method_name(Method method);

struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

// The transfer fails with a time-out when it moves fewer than
// `bytes_per_second` for `duration` on end: a stalled connection ends even
// without an overall time limit.
struct LowSpeedLimit {
  std::uint32_t bytes_per_second = 1;
  std::chrono::seconds duration{30};
};

using FormFields = std::span<const std::pair<std::string_view, std::string_view>>;

struct Request {
  Request() = default;
  Request(Method request_method, std::string request_url) : method(request_method), url(std::move(request_url)) {}

  Method method = Method::get;
  std::string url;
  std::vector<Header> headers;
  std::string body;
  // The whole exchange, from connecting to the last byte of the body; none:
  // no limit.
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<LowSpeedLimit> low_speed;
  // `Client::send` ends the exchange with a failure of class `sink` once the
  // body would grow past this many bytes; none: no limit.
  std::optional<std::uint64_t> max_body_bytes;

  Request& with_header(std::string name, std::string value);
  // The body as it is, with its content type.
  Request& with_body(std::string bytes, std::string content_type);
  // JSON text the caller has written; sets Content-Type application/json.
  Request& with_json(std::string json_text);
  // Fields in their order, as application/x-www-form-urlencoded.
  Request& with_form(FormFields fields);
};

// The first header of that name, compared without regard to ASCII case.
std::optional<std::string_view> find_header(std::span<const Header> headers, std::string_view name);

// "Range: bytes={offset}-", the rest of a resource from `offset` on.
Header range_from(std::uint64_t offset);

// Name=value pairs joined by '&', each encoded by form_url_encode
// (base/url_encoding).
std::string form_encode(FormFields fields);

}  // namespace zarvo::http
