/*
 * Fetches the update manifest as one bounded response and streams the package through a sink that
 * enforces the size limit while the bytes arrive. Both requests reduce a transport failure and a
 * non-success status to the same update_unreachable error, so callers cannot tell them apart.
 * Nothing here looks into the content of either body.
 */
#include "core/update/http_update_transport.hpp"

#include <chrono>

#include "core/update/release_info.hpp"

namespace zarvo::core::update {
namespace {

using namespace std::chrono_literals;

constexpr auto kManifestTimeout = 30s;

AppError unreachable() { return AppError(ErrorKind::update_unreachable); }

// Keeps the package in memory, up to its limit; each piece is announced
// before it is kept.
class PackageSink final : public http::BodySink {
 public:
  // Keeps only a reference to the callback, which must outlive the sink; in download it is the
  // caller's argument and does.
  PackageSink(const ChunkCallback& on_chunk, std::uint64_t limit) : on_chunk_(on_chunk), limit_(limit) {}

  std::expected<http::BodyWanted, std::string> begin(const http::ResponseHead& head) override {
    if (!head.is_success()) return http::BodyWanted::no;
    total_ = head.content_length();
    // An announced length over the limit ends the transfer before any of the body is kept. Without
    // a length, write alone enforces the limit.
    if (total_ && *total_ > limit_) return too_long();
    return http::BodyWanted::yes;
  }

  std::expected<void, std::string> write(std::string_view piece) override {
    // Checked before the piece is announced or kept: with a limit of 100 and 90 bytes held, a
    // piece of 10 fits and one of 11 ends the transfer.
    if (package_.size() + piece.size() > limit_) return too_long();
    on_chunk_(piece.size(), total_);
    package_.append(piece);
    return {};
  }

  std::string take() { return std::move(package_); }

 private:
  std::unexpected<std::string> too_long() const {
    return std::unexpected("the package is longer than " + std::to_string(limit_) + " bytes");
  }

  const ChunkCallback& on_chunk_;
  std::uint64_t limit_;
  std::optional<std::uint64_t> total_;
  std::string package_;
};

}  // namespace

HttpUpdateTransport::HttpUpdateTransport(std::string manifest_url, http::ClientOptions options,
                                         std::uint64_t max_package_bytes)
    : manifest_url_(std::move(manifest_url)), client_(std::move(options)), max_package_bytes_(max_package_bytes) {}

http::ClientOptions HttpUpdateTransport::default_options() {
  http::ClientOptions options;
  options.connect_timeout = std::chrono::milliseconds(15s);
  return options;
}

Result<std::string> HttpUpdateTransport::fetch_manifest() {
  http::Request request(http::Method::get, manifest_url_);
  request.with_header("Accept", "application/json");
  request.timeout = std::chrono::milliseconds(kManifestTimeout);
  request.max_body_bytes = kMaxManifestBytes;
  auto response = client_.send(request);
  if (!response || !response->is_success()) return fail(unreachable());
  return std::move(response->body);
}

Result<std::string> HttpUpdateTransport::download(std::string_view url, const ChunkCallback& on_chunk) {
  http::Request request(http::Method::get, std::string(url));
  request.with_header("Accept", "application/octet-stream");
  // Bounds a stalled transfer by its speed; unlike fetch_manifest, no total timeout is set on this
  // request.
  request.low_speed = http::LowSpeedLimit{};
  PackageSink sink(on_chunk, max_package_bytes_);
  auto head = client_.stream(request, sink);
  if (!head || !head->is_success()) return fail(unreachable());
  return sink.take();
}

}  // namespace zarvo::core::update
