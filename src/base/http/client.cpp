#include "base/http/client.hpp"

#include "base/http/handle_pool.hpp"
#include "base/http/transfer.hpp"

namespace zarvo::http {
namespace {

class StringSink final : public BodySink {
 public:
  explicit StringSink(std::string& body) : body_(body) {}
  std::expected<BodyWanted, std::string> begin(const ResponseHead&) override { return BodyWanted::yes; }
  std::expected<void, std::string> write(std::string_view piece) override {
    body_.append(piece);
    return {};
  }

 private:
  std::string& body_;
};

}  // namespace

Client::Client(ClientOptions options) : options_(std::move(options)), pool_(std::make_unique<HandlePool>()) {}

Client::~Client() = default;

std::expected<Response, HttpError> Client::send(const Request& request, const CancelToken& cancel) const {
  Response response;
  StringSink sink(response.body);
  auto head = stream(request, sink, cancel);
  if (!head) return std::unexpected(std::move(head.error()));
  static_cast<ResponseHead&>(response) = std::move(*head);
  return response;
}

std::expected<ResponseHead, HttpError> Client::stream(const Request& request, BodySink& sink,
                                                      const CancelToken& cancel) const {
  auto handle = pool_->take();
  if (!handle) return std::unexpected(HttpError{ErrorClass::other, "libcurl could not make a handle"});
  auto result = run_transfer(handle.get(), options_, request, sink, cancel);
  pool_->give_back(std::move(handle));
  return result;
}

}  // namespace zarvo::http
