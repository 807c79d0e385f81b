#include "telemetry/data_service.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "base/http/client.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/text.hpp"

namespace zarvo::telemetry {

std::string DataService::telemetry_address() const { return base + "/v1/telemetrie"; }

std::string DataService::log_upload_address() const { return base + "/v1/protokoll"; }

std::string DataService::host() const {
  std::string_view rest = base;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  if (const auto user = rest.rfind('@'); user != std::string_view::npos) rest.remove_prefix(user + 1);
  if (rest.starts_with('[')) return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

DataService data_service_from_environment() {
  const char* chosen = std::getenv(kDataServiceVariable.data());
  if (chosen == nullptr || text::is_blank(chosen)) return {};
  std::string base(text::trim(chosen));
  while (base.ends_with('/')) base.pop_back();
  return {base};
}

std::string percent_encode_segment(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

namespace {

// Takes in the body of a successful answer only, and only up to the size of
// a receipt; any other status counts by itself, however long its body.
class ReadBody final : public http::BodySink {
 public:
  ReadBody(std::string& body, bool wanted) : body_(body), wanted_(wanted) {}

  std::expected<http::BodyWanted, std::string> begin(const http::ResponseHead& head) override {
    if (!wanted_ || !head.is_success()) return http::BodyWanted::no;
    if (const auto announced = head.content_length(); announced && *announced > kLargestReceipt) return too_long();
    return http::BodyWanted::yes;
  }
  std::expected<void, std::string> write(std::string_view piece) override {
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
    ReadBody read(response.body, body == AnswerBody::read);
    auto head = client.stream(request, read);
    if (!head) return std::unexpected(std::move(head.error()));
    static_cast<http::ResponseHead&>(response) = std::move(*head);
    return response;
  };
  co_return co_await runtime::run_blocking(std::move(send));
}

}  // namespace zarvo::telemetry
