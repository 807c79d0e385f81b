#include "core/update/http_update_transport.hpp"

#include <chrono>

namespace zarvo::core::update {
namespace {

using namespace std::chrono_literals;

constexpr auto kManifestTimeout = 30s;

AppError unreachable() { return AppError(ErrorKind::update_unreachable); }

// Keeps the package in memory; each piece is announced before it is kept.
class PackageSink final : public http::BodySink {
 public:
  explicit PackageSink(const ChunkCallback& on_chunk) : on_chunk_(on_chunk) {}

  std::expected<http::BodyWanted, std::string> begin(const http::ResponseHead& head) override {
    if (!head.is_success()) return http::BodyWanted::no;
    total_ = head.content_length();
    return http::BodyWanted::yes;
  }

  std::expected<void, std::string> write(std::string_view piece) override {
    on_chunk_(piece.size(), total_);
    package_.append(piece);
    return {};
  }

  std::string take() { return std::move(package_); }

 private:
  const ChunkCallback& on_chunk_;
  std::optional<std::uint64_t> total_;
  std::string package_;
};

}  // namespace

HttpUpdateTransport::HttpUpdateTransport(std::string manifest_url, http::ClientOptions options)
    : manifest_url_(std::move(manifest_url)), client_(std::move(options)) {}

http::ClientOptions HttpUpdateTransport::default_options() {
  http::ClientOptions options;
  options.connect_timeout = std::chrono::milliseconds(15s);
  return options;
}

Result<std::string> HttpUpdateTransport::fetch_manifest() {
  http::Request request(http::Method::get, manifest_url_);
  request.with_header("Accept", "application/json");
  request.timeout = std::chrono::milliseconds(kManifestTimeout);
  auto response = client_.send(request);
  if (!response || !response->is_success()) return fail(unreachable());
  return std::move(response->body);
}

Result<std::string> HttpUpdateTransport::download(std::string_view url, const ChunkCallback& on_chunk) {
  http::Request request(http::Method::get, std::string(url));
  request.with_header("Accept", "application/octet-stream");
  request.low_speed = http::LowSpeedLimit{};
  PackageSink sink(on_chunk);
  auto head = client_.stream(request, sink);
  if (!head || !head->is_success()) return fail(unreachable());
  return sink.take();
}

}  // namespace zarvo::core::update
