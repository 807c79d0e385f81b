/*
 * Runs an httplib server on a background thread and answers requests from a table of routes keyed
 * by method and path. State::dispatch records a request under the mutex, copies its route out,
 * wakes the waiters and only then runs the route unlocked, so a held answer does not block other
 * requests. Scripted answers end in answer(); downloads end in send_download(), which installs a
 * provider that httplib calls after the head. Held answers and stalled bodies wait at one shared
 * Gate, which the destructor closes before it stops the server and joins the thread.
 */
#include "support/fake_http_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/test_certificates.hpp"

namespace zarvo::testing {
namespace {

constexpr std::uint64_t kOverLongExtra = 100;
// The most that one write carries. DownloadContent::pattern() sizes its table from it, so the two
// change together.
constexpr std::uint64_t kPieceSize = 64 * 1024;
constexpr std::string_view kBinary = "application/octet-stream";

// Where held answers and stalled bodies wait.
class Gate {
 public:
  // True when released; false when the limit ran out or the server closes.
  bool wait() {
    std::unique_lock lock(mutex_);
    // The limit is read once, when the wait begins: set_limit() during a wait wakes the thread,
    // but its old deadline stays. A gate already released lets the caller through without
    // sleeping.
    changed_.wait_for(lock, limit_, [&] { return released_ || closing_; });
    // Closing wins over a release, so a stalled body is cut off rather than finished while the
    // server shuts down.
    return released_ && !closing_;
  }
  // Nothing resets the flag, so waits that begin after a release pass at once too.
  void release() {
    set([&] { released_ = true; });
  }
  void close() {
    set([&] { closing_ = true; });
  }
  void set_limit(std::chrono::milliseconds limit) {
    set([&] { limit_ = limit; });
  }

 private:
  // The change is made under the mutex so that a waiter cannot check the old value, miss the
  // notification and sleep on until its limit.
  template <class Change>
  void set(Change change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::milliseconds limit_{std::chrono::seconds(5)};
  bool released_ = false;
  bool closing_ = false;
};

// Sends bytes [from, to) and returns false once the client no longer takes them; an empty range
// writes nothing and succeeds. From 0 to 150000 the pieces are 65536, 65536 and 18928 bytes.
bool send_bytes(const DownloadContent& content, std::uint64_t from, std::uint64_t to, httplib::DataSink& sink) {
  std::string piece;
  for (std::uint64_t offset = from; offset < to; offset += piece.size()) {
    piece.resize(std::min(kPieceSize, to - offset));
    content.fill(offset, piece);
    if (!sink.write(piece.data(), piece.size())) return false;
  }
  return true;
}

// The N of "bytes=N-", the only form of Range that downloads send.
std::optional<std::uint64_t> requested_start(const httplib::Request& request) {
  // The view below points into this string, so it has to live until the function returns.
  const std::string header = request.get_header_value("Range");
  std::string_view range = header;
  constexpr std::string_view prefix = "bytes=";
  if (!range.starts_with(prefix) || !range.ends_with('-')) return std::nullopt;
  // "bytes=5-" has 8 characters, so 8 - 6 - 1 leaves the one digit. The length cannot wrap below
  // zero: the prefix ends in '=' and the text in '-', so it has at least 7 characters.
  range = range.substr(prefix.size(), range.size() - prefix.size() - 1);
  std::uint64_t start = 0;
  const auto [end, error] = std::from_chars(range.data(), range.data() + range.size(), start);
  // Digits have to fill the whole middle: "bytes=-" is empty, "bytes=1-2-" stops at the inner dash
  // and a number beyond 64 bits reports an error. Each gives nullopt, which serve_rest() treats
  // like no Range at all.
  if (range.empty() || error != std::errc{} || end != range.data() + range.size()) return std::nullopt;
  return start;
}

FakeRequest record_of(const httplib::Request& request) {
  FakeRequest recorded{request.method, request.path, request.target, {}, request.body, request.remote_port};
  for (const auto& [name, value] : request.headers) recorded.headers.push_back({name, value});
  return recorded;
}

struct Download {
  DownloadContent content;
  DownloadMode mode;
  std::uint64_t cut_at;
};

void serve_whole(const DownloadContent& content, httplib::Response& response) {
  response.status = 200;
  // The provider runs after dispatch() has returned and its copy of the route is gone, so it
  // captures the content by value. It writes the full length in one call and can therefore ignore
  // the offset and length it is given.
  response.set_content_provider(content.size(), std::string(kBinary),
                                [content](std::size_t, std::size_t, httplib::DataSink& sink) {
                                  return send_bytes(content, 0, content.size(), sink);
                                });
}

void serve_rest(const DownloadContent& content, const httplib::Request& request, httplib::Response& response) {
  const auto start = requested_start(request);
  const auto size = content.size();
  if (!start) return serve_whole(content, response);
  // Equality counts as past the end, since the last byte is at size - 1. It also catches empty
  // content, for which size - 1 below would wrap.
  if (*start >= size) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  response.status = 206;
  response.set_header("Content-Range",
                      "bytes " + std::to_string(*start) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
  response.set_content_provider(size - *start, std::string(kBinary),
                                [content, start](std::size_t, std::size_t, httplib::DataSink& sink) {
                                  return send_bytes(content, *start, content.size(), sink);
                                });
}

// The providers copy content and cut because they outlive this call. The gate is captured by
// reference: it belongs to State, which outlasts the server thread.
void send_download(const Download& download, Gate& gate, const httplib::Request& request, httplib::Response& response) {
  const auto& content = download.content;
  const auto size = content.size();
  const auto cut = download.cut_at;
  const std::string type(kBinary);
  // Stands for the modes that do not set a status themselves; serve_rest() may replace it with 206
  // or 416.
  response.status = 200;
  switch (download.mode) {
    case DownloadMode::full: return serve_whole(content, response);
    case DownloadMode::resume: return serve_rest(content, request, response);
    case DownloadMode::short_body:
      // Returning false makes the server drop the connection.
      return response.set_content_provider(size, type,
                                           [content, cut](std::size_t, std::size_t, httplib::DataSink& sink) {
                                             send_bytes(content, 0, cut, sink);
                                             return false;
                                           });
    case DownloadMode::over_long:
      return response.set_content_provider(
          size + kOverLongExtra, type, [content](std::size_t, std::size_t, httplib::DataSink& sink) {
            const std::string extra(kOverLongExtra, '!');
            return send_bytes(content, 0, content.size(), sink) && sink.write(extra.data(), extra.size());
          });
    case DownloadMode::stall:
      return response.set_content_provider(
          size, type, [content, cut, &gate](std::size_t, std::size_t, httplib::DataSink& sink) {
            // The order carries the mode: first part, wait, rest. If the wait ends by limit or
            // closing, the false result makes httplib drop the connection with the rest unsent.
            // After release_held() the body passes without a pause.
            return send_bytes(content, 0, cut, sink) && gate.wait() && send_bytes(content, cut, content.size(), sink);
          });
    case DownloadMode::close_mid_body:
      // This overload takes no size, so httplib has no Content-Length to send and the close is
      // what ends the body.
      return response.set_content_provider(type, [content, cut](std::size_t, httplib::DataSink& sink) {
        send_bytes(content, 0, cut, sink);
        return false;
      });
    case DownloadMode::trickle:
      return response.set_content_provider(size, type, [content](std::size_t, std::size_t, httplib::DataSink& sink) {
        for (std::uint64_t at = 0; at < content.size(); ++at) {
          // The pause comes before the byte, so ten bytes take about two seconds. The loop ends
          // early when a write fails.
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          if (!send_bytes(content, at, at + 1, sink)) return false;
        }
        return true;
      });
  }
}

void answer(const FakeResponse& scripted, Gate& gate, httplib::Response& response) {
  // The result is ignored on purpose: the answer is sent whether the gate was released, ran out of
  // time or closed.
  if (scripted.held) gate.wait();
  response.status = scripted.status;
  for (const auto& header : scripted.headers) response.set_header(header.name, header.value);
  response.set_content(scripted.body, scripted.content_type);
}

}  // namespace

using Route = std::function<void(const FakeRequest&, const httplib::Request&, httplib::Response&)>;

// The mutex guards routes and requests, and the gate has a lock of its own. The server, scheme and
// port are set in start() and read afterwards without a lock.
struct FakeHttpServer::State {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::string scheme;
  int port = 0;
  Gate gate;
  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::vector<FakeRequest> requests;

  void dispatch(const httplib::Request& request, httplib::Response& response) {
    const FakeRequest recorded = record_of(request);
    Route route;
    {
      std::lock_guard lock(mutex);
      requests.push_back(recorded);
      // Copying the route lets it run without the mutex, so a handler may call requests() or on()
      // without deadlock, and a script replaced meanwhile still finishes.
      if (const auto found = routes.find({recorded.method, recorded.path}); found != routes.end())
        route = found->second;
    }
    // Comes before the answer, so wait_for_requests() also sees a request whose answer is still
    // held.
    arrived.notify_all();
    if (!route)
      return answer({404, "no script for " + recorded.method + " " + recorded.path, "text/plain", {}}, gate, response);
    route(recorded, request, response);
  }

  void add_route(std::string method, std::string path, Route route) {
    std::lock_guard lock(mutex);
    routes[{std::move(method), std::move(path)}] = std::move(route);
  }

  void start(std::unique_ptr<httplib::Server> new_server, std::string new_scheme) {
    server = std::move(new_server);
    scheme = std::move(new_scheme);
    // Both throws come before the thread starts. A throwing constructor skips the destructor, and
    // destroying a State with a joinable thread would terminate the process.
    if (!server->is_valid()) throw std::runtime_error("fake HTTP server: invalid set-up");
    // The server answers Range requests by itself unless it is told of none;
    // each download mode decides on its own.
    server->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
      // Only the parsed ranges go; the Range header itself stays for requested_start() to read.
      const_cast<httplib::Request&>(request).ranges.clear();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // Heads and bodies go out in separate writes; without this the second
    // would wait for the client's delayed acknowledgement.
    server->set_tcp_nodelay(true);
    // Idle keep-alive connections hold up the shutdown for this long.
    server->set_keep_alive_timeout(1);
    const httplib::Server::Handler handler = [this](const httplib::Request& request, httplib::Response& response) {
      dispatch(request, response);
    };
    // One pattern takes all paths, so the choice is left to dispatch() and scripts can be added
    // while the server runs.
    const std::string any = ".*";
    server->Get(any, handler)
        .Post(any, handler)
        .Put(any, handler)
        .Patch(any, handler)
        .Delete(any, handler)
        .Options(any, handler);
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("fake HTTP server: no free port on 127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    // Waits up to about five seconds for the loop to run, because stop() acts on a running server:
    // one destroyed too early would leave the join waiting.
    for (int tries = 0; !server->is_running() && tries < 5000; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

std::optional<std::string> FakeRequest::header(std::string_view name) const {
  const auto value = http::find_header(headers, name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

FakeResponse FakeResponse::json(std::string body, int status) {
  return {status, std::move(body), "application/json", {}};
}

FakeResponse FakeResponse::redirect(std::string location, int status) {
  return {status, "moved", "text/plain", {{"Location", std::move(location)}}};
}

DownloadContent DownloadContent::of(std::string bytes) {
  // Shared, so copies of the content, made for each route call and provider, hold one string
  // between them.
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  return DownloadContent(shared->size(), [shared](std::uint64_t offset, std::span<char> out) {
    std::copy_n(shared->begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  });
}

DownloadContent DownloadContent::pattern(std::uint64_t size) {
  // Byte i is i % 251. As 251 does not divide the piece size, the piece at 65536 starts with 25
  // rather than 0, and a misplaced piece shows in a comparison.
  constexpr std::size_t period = 251;
  // One period more than a piece, so any piece is a single copy from it.
  static const std::string cycle = [] {
    // The table has 65787 bytes and a copy starts at 250 at the latest, which leaves 65537, enough
    // for a full piece.
    std::string bytes(kPieceSize + period, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % period);
    return bytes;
  }();
  return DownloadContent(size, [](std::uint64_t offset, std::span<char> out) {
    // Longer spans take more rounds: 100000 bytes from offset 0 are copied as 65787 and then
    // 34213, the second from table position 25.
    for (std::size_t done = 0; done < out.size();) {
      const auto start = static_cast<std::size_t>((offset + done) % period);
      const auto count = std::min<std::size_t>(out.size() - done, cycle.size() - start);
      std::copy_n(cycle.data() + start, count, out.data() + done);
      done += count;
    }
  });
}

void DownloadContent::fill(std::uint64_t offset, std::span<char> out) const { fill_(offset, out); }

// Needs from <= to, as the unsigned difference would wrap, and builds the whole range in memory.
std::string DownloadContent::bytes(std::uint64_t from, std::uint64_t to) const {
  std::string out(to - from, '\0');
  fill(from, out);
  return out;
}

FakeHttpServer::FakeHttpServer() : state_(std::make_unique<State>()) {
  state_->start(std::make_unique<httplib::Server>(), "http");
}

FakeHttpServer::FakeHttpServer(const TestCertificates& certificates) : state_(std::make_unique<State>()) {
  state_->start(std::make_unique<httplib::SSLServer>(certificates.server_certificate().c_str(),
                                                     certificates.server_key().c_str()),
                "https");
}

FakeHttpServer::~FakeHttpServer() {
  // Has to come first: a thread waiting at the gate would otherwise hold up the shutdown until the
  // hold limit.
  state_->gate.close();
  state_->server->stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int FakeHttpServer::port() const { return state_->port; }

std::string FakeHttpServer::url(std::string_view path) const {
  return state_->scheme + "://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

// The handler runs on a server thread without the mutex, so it must guard what it shares with the
// test. dispatch() calls a copy each time: a counter captured by value starts afresh with every
// request, one captured by reference goes on.
void FakeHttpServer::on(std::string method, std::string path, FakeHandler handler) {
  state_->add_route(std::move(method), std::move(path),
                    [handler = std::move(handler), &gate = state_->gate](
                        const FakeRequest& recorded, const httplib::Request&, httplib::Response& response) {
                      answer(handler(recorded), gate, response);
                    });
}

void FakeHttpServer::on(std::string method, std::string path, FakeResponse response) {
  on(std::move(method), std::move(path), [response = std::move(response)](const FakeRequest&) { return response; });
}

void FakeHttpServer::serve_download(std::string path, DownloadContent content, DownloadMode mode,
                                    std::optional<std::uint64_t> cut_at, std::string method) {
  // Without cut_at, 1001 bytes are cut at 500; a cut_at of 5000 for 1000 bytes becomes 1000. This
  // has to be worked out before content is moved into the route.
  const auto cut = std::min(cut_at.value_or(content.size() / 2), content.size());
  state_->add_route(std::move(method), std::move(path),
                    [download = Download{std::move(content), mode, cut}, &gate = state_->gate](
                        const FakeRequest&, const httplib::Request& request, httplib::Response& response) {
                      send_download(download, gate, request, response);
                    });
}

void FakeHttpServer::release_held() { state_->gate.release(); }

void FakeHttpServer::set_hold_limit(std::chrono::milliseconds limit) { state_->gate.set_limit(limit); }

std::vector<FakeRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::size_t FakeHttpServer::request_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests.size();
}

std::size_t FakeHttpServer::connection_count() const {
  std::lock_guard lock(state_->mutex);
  // Requests on one keep-alive connection share the client's port and so count once.
  std::set<int> ports;
  for (const auto& request : state_->requests) ports.insert(request.remote_port);
  return ports.size();
}

bool FakeHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  // Counts from the server's start, not from this call, so requests that came earlier satisfy it
  // at once.
  return state_->arrived.wait_for(lock, limit, [&] { return state_->requests.size() >= count; });
}

}  // namespace zarvo::testing
