/*
 * Runs each request on a handle borrowed from the pool and puts the handle back afterwards,
 * whatever the outcome. Collecting a body in memory is streaming into a string sink, so both ways
 * of calling share one path. With a ping interval set, a background thread also works on the pool,
 * whose mutex keeps it and the requests apart.
 */
#include "base/http/client.hpp"

#include <condition_variable>
#include <mutex>

#include "base/http/handle_pool.hpp"
#include "base/http/transfer.hpp"
#include "base/result.hpp"

namespace zarvo::http {
namespace {

class StringSink final : public BodySink {
 public:
  StringSink(std::string& body, std::optional<std::uint64_t> limit) : body_(body), limit_(limit) {}
  std::expected<BodyWanted, std::string> begin(const ResponseHead& head) override {
    const auto announced = head.content_length();
    // An announced length over the limit fails before any body byte is stored; write still counts,
    // as the length may be absent.
    if (announced && too_long(*announced)) return too_long_error();
    return BodyWanted::yes;
  }
  std::expected<void, std::string> write(std::string_view piece) override {
    // With a limit of 100 and 90 bytes held, a piece of 10 fits and one of 11 is refused whole.
    if (too_long(body_.size() + piece.size())) return too_long_error();
    body_.append(piece);
    return {};
  }

 private:
  bool too_long(std::uint64_t size) const { return limit_ && size > *limit_; }
  std::unexpected<std::string> too_long_error() const {
    return std::unexpected("the body is longer than " + std::to_string(*limit_) + " bytes");
  }

  std::string& body_;
  std::optional<std::uint64_t> limit_;
};

// Sleeps between rounds on its own thread, never on a caller's.
void run_upkeep(const std::stop_token& stop, HandlePool& pool, std::chrono::milliseconds interval) {
  std::mutex mutex;
  std::condition_variable_any wake;
  // The predicate is constantly false, so a wait ends only by time-out, which leads to a round of
  // upkeep, or by a stop request, which ends the loop without waiting out the interval.
  std::unique_lock lock(mutex);
  while (!wake.wait_for(lock, stop, interval, [] { return false; }) && !stop.stop_requested()) pool.upkeep(interval);
}

}  // namespace

Client::Client(ClientOptions options) : options_(std::move(options)), pool_(std::make_unique<HandlePool>()) {
  if (const auto interval = options_.http2_ping_interval) {
    upkeep_ = std::jthread([pool = pool_.get(), interval = std::chrono::milliseconds(*interval)](
                               const std::stop_token& stop) { run_upkeep(stop, *pool, interval); });
  }
}

// Members go in reverse order: upkeep_ is stopped and joined before the pool its thread points to
// is freed.
Client::~Client() = default;

std::expected<Response, HttpError> Client::send(const Request& request, const CancelToken& cancel) const {
  Response response;
  StringSink sink(response.body, request.max_body_bytes);
  auto head = stream(request, sink, cancel);
  TRY(head);
  // Assigns the head part alone, leaving the body the sink has already filled.
  static_cast<ResponseHead&>(response) = std::move(*head);
  return response;
}

std::expected<ResponseHead, HttpError> Client::stream(const Request& request, BodySink& sink,
                                                      const CancelToken& cancel) const {
  auto handle = pool_->take();
  if (!handle) return std::unexpected(HttpError{ErrorClass::no_client, "libcurl could not make a handle"});
  auto result = run_transfer(handle.get(), options_, request, sink, cancel);
  pool_->give_back(std::move(handle));
  return result;
}

}  // namespace zarvo::http
