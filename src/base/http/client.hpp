#pragma once
// The HTTP client over libcurl. Calls block until the exchange has ended, so
// callers run them on the blocking pool; one client may serve several
// threads at once, each request on an easy handle of its own, and reuses the
// connections of earlier requests.

#include <expected>
#include <memory>
#include <thread>

#include "base/cancel_token.hpp"
#include "base/http/body_sink.hpp"
#include "base/http/client_options.hpp"
#include "base/http/http_error.hpp"
#include "base/http/request.hpp"
#include "base/http/response.hpp"

namespace zarvo::http {

class HandlePool;

class Client {
 public:
  explicit Client(ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The whole answer in memory, whatever its status, up to the request's
  // `max_body_bytes`.
  std::expected<Response, HttpError> send(const Request& request, const CancelToken& cancel = {}) const;
  // The body into `sink` as it arrives. A cancel is seen within about a
  // second, also while the server sends nothing.
  std::expected<ResponseHead, HttpError> stream(const Request& request, BodySink& sink,
                                                const CancelToken& cancel = {}) const;

 private:
  ClientOptions options_;
  std::unique_ptr<HandlePool> pool_;
  // With HTTP/2 pings: runs the idle connections' upkeep at their interval
  // until the client goes.
  std::jthread upkeep_;
};

}  // namespace zarvo::http
