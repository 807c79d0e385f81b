#pragma once
// A scripted HTTP or HTTPS server on 127.0.0.1 and a free port, standing in
// for an outside service in tests: answers per method and path, the
// misbehaviours of download servers, and a record of what it received.
// Nothing in it can keep a test waiting for long: held answers and stalled
// bodies give up after the hold limit, and destroying the server ends them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/http/request.hpp"

namespace zarvo::testing {

class TestCertificates;

struct FakeRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // as sent, query included
  std::vector<http::Header> headers;
  std::string body;
  int remote_port = 0;  // tells the connections apart

  std::optional<std::string> header(std::string_view name) const;
};

struct FakeResponse {
  int status = 200;
  std::string body;
  std::string content_type = "text/plain";
  std::vector<http::Header> headers;
  // Waits for release_held() (or the hold limit) before answering at all.
  bool held = false;

  static FakeResponse json(std::string body, int status = 200);
  static FakeResponse redirect(std::string location, int status = 302);
};

using FakeHandler = std::function<FakeResponse(const FakeRequest&)>;

// The bytes of a download, made piece by piece as they are sent, so that a
// large one costs no memory.
class DownloadContent {
 public:
  static DownloadContent of(std::string bytes);
  // `size` bytes of a fixed pattern that does not repeat within 251 bytes.
  static DownloadContent pattern(std::uint64_t size);

  std::uint64_t size() const { return size_; }
  void fill(std::uint64_t offset, std::span<char> out) const;
  // Bytes [from, to) as a string, for comparing a downloaded file.
  std::string bytes(std::uint64_t from, std::uint64_t to) const;

 private:
  DownloadContent(std::uint64_t size, std::function<void(std::uint64_t, std::span<char>)> fill)
      : size_(size), fill_(std::move(fill)) {}
  std::uint64_t size_;
  std::function<void(std::uint64_t, std::span<char>)> fill_;
};

enum class DownloadMode {
  full,            // 200 with the whole body; a Range header is ignored
  resume,          // a Range "bytes=N-" gets 206 with the rest, 416 past the end; none gets 200
  short_body,      // Content-Length of the whole, but the connection closes after cut_at bytes
  over_long,       // 200 with 100 bytes more than the content, Content-Length saying so
  stall,           // the head and cut_at bytes, then nothing until release_held() or the hold limit
  close_mid_body,  // no Content-Length; cut_at bytes, then a clean close, which ends the body early
  trickle,         // the head, then one byte every 200 ms: moving, but far below any real transfer rate
};

class FakeHttpServer {
 public:
  // Plain HTTP.
  FakeHttpServer();
  // HTTPS with the server certificate of `certificates`.
  explicit FakeHttpServer(const TestCertificates& certificates);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const;
  // "http://127.0.0.1:{port}{path}", or https for the TLS server.
  std::string url(std::string_view path) const;

  // Answers for one method ("GET", "POST", ...) and exact path; a later
  // script for the same pair replaces the earlier one. Unscripted requests
  // get 404.
  void on(std::string method, std::string path, FakeHandler handler);
  void on(std::string method, std::string path, FakeResponse response);
  // GET (or `method`) of `path` serves `content` in `mode`; `cut_at` (default: half the
  // content) is where short, stalled and cut-off bodies stop.
  void serve_download(std::string path, DownloadContent content, DownloadMode mode,
                      std::optional<std::uint64_t> cut_at = std::nullopt, std::string method = "GET");

  // Lets held answers and stalled bodies go on, now and from now on.
  void release_held();
  // How long a held answer or a stalled body waits before it gives up on
  // release_held(): a held answer is then sent, a stalled body cut off.
  void set_hold_limit(std::chrono::milliseconds limit);

  std::vector<FakeRequest> requests() const;
  std::size_t request_count() const;
  // Connections that carried at least one request.
  std::size_t connection_count() const;
  // True once `count` requests have arrived; false when `limit` ran out first.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zarvo::testing
