/*
 * Builds the addresses of the data service and sends requests to it without blocking the calling
 * coroutine. `send_to_data_service` moves the request into a job on the blocking pool, where
 * `ReadBody` decides from the answer's status and length whether the body is taken in.
 */
#include "telemetry/data_service.hpp"

#include "base/environment.hpp"
#include "base/http/client.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"

namespace zarvo::telemetry {

std::string DataService::telemetry_address() const { return base + "/v1/telemetrie"; }

std::string DataService::log_upload_address() const { return base + "/v1/protokoll"; }

// Cuts from the outside in: "name:word@host:8443/path" gives "host". The path goes first, so an
// '@' or ':' in it can't mislead, and the user part goes before the port because it may hold a ':'
// itself.
std::string DataService::host() const {
  std::string_view rest = base;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  if (const auto user = rest.rfind('@'); user != std::string_view::npos) rest.remove_prefix(user + 1);
  // An IPv6 address is full of colons, so it ends at its closing bracket, not at the first ':'.
  // The brackets stay in the result.
  if (rest.starts_with('[')) return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

DataService data_service_from_environment() {
  auto base = environment_base_address(kDataServiceVariable.data());
  if (!base) return {};
  return {std::move(*base)};
}

namespace {

// Takes in the body of a successful answer only, and only up to the size of
// a receipt; any other status counts by itself, however long its body.
class ReadBody final : public http::BodySink {
 public:
  ReadBody(std::string& body, bool wanted) : body_(body), wanted_(wanted) {}

  std::expected<http::BodyWanted, std::string> begin(const http::ResponseHead& head) override {
    if (!wanted_ || !head.is_success()) return http::BodyWanted::no;
    // Refuses an oversized body before any of it arrives. An answer may come without a length, so
    // `write` checks the running size again.
    if (const auto announced = head.content_length(); announced && *announced > kLargestReceipt) return too_long();
    return http::BodyWanted::yes;
  }
  std::expected<void, std::string> write(std::string_view piece) override {
    // Tested before appending, so `body_` never grows past the limit; a body of exactly 65536
    // bytes still passes.
    if (body_.size() + piece.size() > kLargestReceipt) return too_long();
    body_.append(piece);
    return {};
  }

 private:
  static std::unexpected<std::string> too_long() {
    return std::unexpected("the body is longer than " + std::to_string(kLargestReceipt) + " bytes");
  }

  std::string& body_;
  bool wanted_;
};

}  // namespace

asio::awaitable<std::expected<http::Response, http::HttpError>> send_to_data_service(http::Request request,
                                                                                     AnswerBody body) {
  auto send = [request = std::move(request), body]() mutable -> std::expected<http::Response, http::HttpError> {
    const http::Client client;
    http::Response response;
    // `read` writes straight into `response.body` through a reference, so `response` has to be
    // declared before it.
    ReadBody read(response.body, body == AnswerBody::read);
    auto head = client.stream(request, read);
    TRY(head);
    // Assigns the head part alone; the body that `read` has already filled stays as it is.
    static_cast<http::ResponseHead&>(response) = std::move(*head);
    return response;
  };
  co_return co_await runtime::run_blocking(std::move(send));
}

}  // namespace zarvo::telemetry
