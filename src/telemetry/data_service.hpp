#pragma once
// The maker's data service: where the usage telemetry and the support log
// bundle go. Its base address is built in; ZARVO_DATA_SERVICE points a
// test or a staging run at another one.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/http/http_error.hpp"
#include "base/http/request.hpp"
#include "base/http/response.hpp"

namespace zarvo::telemetry {

inline constexpr std::string_view kDataServiceDefault = "https://daten.zarvo-voice.de";
inline constexpr std::string_view kDataServiceVariable = "ZARVO_DATA_SERVICE";

struct DataService {
  // Without a trailing "/".
  std::string base = std::string(kDataServiceDefault);

  // base + "/v1/telemetrie"
  std::string telemetry_address() const;
  // base + "/v1/protokoll"
  std::string log_upload_address() const;
  // The host part of the base address, as the unreachable message names it.
  std::string host() const;
};

// ZARVO_DATA_SERVICE when it holds anything but white space (trailing
// slashes dropped), else the built-in address.
DataService data_service_from_environment();

// Only the receipt of a log upload is read, and only from a successful
// answer; every other answer's status alone counts and its body is never
// taken in.
enum class AnswerBody : bool { ignored, read };

// A receipt is a few dozen bytes; a body past this is no receipt.
inline constexpr std::uint64_t kLargestReceipt = 64 * 1024;

// Sends one request on the blocking pool through a new client with default
// settings: nothing of a request to the data service is shared with other
// connections. A body that is read and runs past `kLargestReceipt` fails
// with class `sink`; one that breaks off fails with class `broken_answer`
// and the answer's status.
asio::awaitable<std::expected<http::Response, http::HttpError>> send_to_data_service(
    http::Request request, AnswerBody body = AnswerBody::ignored);

}  // namespace zarvo::telemetry
