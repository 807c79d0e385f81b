/*
 * Runs one HTTP request through libcurl and streams the answer into a BodySink. run_transfer
 * builds the header list, points the handle's callbacks at a Transfer on its stack and blocks in
 * curl_easy_perform. Meanwhile header lines fill the head, the first body piece passes that head
 * to the sink's begin, and further pieces go to its write. The callbacks can only tell libcurl to
 * stop, so they leave the reason in the Transfer, and result() combines it with libcurl's code to
 * choose between a head and an error.
 */
#include "base/http/transfer.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/http/handle_pool.hpp"
#include "base/result.hpp"

namespace zarvo::http {
namespace {

HttpError cancelled() { return {ErrorClass::cancelled, "the request was cancelled"}; }

struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistCleanup>;

// The characters allowed in a header name. Blanks, colons, control characters and bytes above 127
// are not among them, so a name cannot shift the place where the line is split.
bool is_token_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A header that would end the line early could smuggle further headers or
// a second request onto the wire.
bool is_valid_header(const Header& header) {
  // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it. A
  // NUL in a value would cut the line short, as libcurl takes it as a C string.
  return !header.name.empty() && std::ranges::all_of(header.name, is_token_char) &&
         header.value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Header lines arrive with their line break still attached, so it is trimmed along with blanks and
// tabs. A text of blanks alone gives an empty view.
std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

ErrorClass classify(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return ErrorClass::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return ErrorClass::no_connection;
    default: return ErrorClass::other;
  }
}

// Failures that end an answer whose status line had come.
bool breaks_off(CURLcode code) {
  // These count only once a status is known: CURLE_RECV_ERROR after "200" is a broken answer,
  // while the same code before any status line goes through classify and becomes other.
  switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return true;
    default: return false;
  }
}

class Transfer {
 public:
  Transfer(BodySink& sink, const CancelToken& cancel) : sink_(sink), cancel_(cancel) {}

  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count));
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    // Any return other than the full size makes libcurl stop with CURLE_WRITE_ERROR; result() then
    // finds out why.
    return static_cast<Transfer*>(self)->body_piece(std::string_view(data, size * count)) ? size * count : 0;
  }

  // libcurl calls this often while data flows and about once a second while
  // a transfer stalls, so a cancel takes effect within that second.
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->cancel_.is_cancelled() ? 1 : 0;
  }

  // The order of the checks decides what the caller learns, since a sink error, a declined body
  // and a cancel can all surface as CURLE_WRITE_ERROR. It moves the head out, so it is called
  // once, after the transfer has ended.
  std::expected<ResponseHead, HttpError> result(CURLcode code, const char* error_text) {
    // An answer without a body never reaches body_piece, so the sink gets to see its head here.
    if (code == CURLE_OK && !began_) start_body();
    if (sink_error_) return std::unexpected(HttpError{ErrorClass::sink, *sink_error_});
    // A declined body was stopped on purpose and counts as success. A cancel that comes after a
    // complete transfer does not discard the answer either.
    if (code == CURLE_OK || (declined_ && code == CURLE_WRITE_ERROR)) return std::move(head_);
    if (cancel_.is_cancelled()) return std::unexpected(cancelled());
    if (head_.status != 0 && breaks_off(code))
      return std::unexpected(HttpError{ErrorClass::broken_answer, failure_text(code, error_text), head_.status});
    return std::unexpected(HttpError{classify(code), failure_text(code, error_text)});
  }

 private:
  std::string failure_text(CURLcode code, const char* error_text) const {
    // After a redirect libcurl would only say that the protocol is not supported.
    const bool redirected = head_.status >= 300 && head_.status <= 399;
    // The redirect's own head is still in head_ at this point, because the refused address never
    // sent a status line to replace it.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && redirected) return "refused a redirect to an address that is not https";
    return *error_text != '\0' ? error_text : curl_easy_strerror(code);
  }

  // Every response of the exchange (redirects, 100 Continue) brings its own
  // status line; the head that counts is the last one.
  void header_line(std::string_view line) {
    if (line.starts_with("HTTP/")) {
      // Starting afresh drops the headers of the earlier response, so a redirect's headers do not
      // mix with those of the final one.
      head_ = {};
      // For "HTTP/1.1 404 Not Found" the blank is at 8 and the three characters after it are
      // "404". Without a blank, min keeps substr in range, the code is empty and the status stays
      // 0.
      const auto code = trim_blanks(line.substr(std::min(line.find(' '), line.size()))).substr(0, 3);
      std::from_chars(code.data(), code.data() + code.size(), head_.status);
      return;
    }
    // Only the first colon splits, so a value such as a URL keeps its own. The blank line that
    // ends a head has none and is skipped.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    head_.headers.push_back(
        {std::string(trim_blanks(line.substr(0, colon))), std::string(trim_blanks(line.substr(colon + 1)))});
  }

  bool body_piece(std::string_view piece) {
    // A cancel that is due wins over data that is ready.
    if (cancel_.is_cancelled()) return false;
    if (!began_ && !start_body()) return false;
    if (declined_) return false;
    auto written = sink_.write(piece);
    if (!written) sink_error_ = std::move(written.error());
    return written.has_value();
  }

  bool start_body() {
    // Set before begin is called, so that result() does not call begin a second time.
    began_ = true;
    auto wanted = sink_.begin(head_);
    if (!wanted) {
      sink_error_ = std::move(wanted.error());
      return false;
    }
    declined_ = *wanted == BodyWanted::no;
    return true;
  }

  BodySink& sink_;
  const CancelToken& cancel_;
  ResponseHead head_;
  bool began_ = false;
  bool declined_ = false;
  std::optional<std::string> sink_error_;
};

std::expected<HeaderList, HttpError> header_list(const Request& request) {
  HeaderList list;
  const auto append = [&](const std::string& line) {
    // libcurl copies the line, so a temporary string will do. On failure it returns null and
    // leaves the old list intact, still owned by `list`.
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (extended == nullptr) return false;
    (void)list.release();
    // Appending to a non-empty list returns the same head pointer. Without the release before it,
    // reset would free the very list it is about to hold.
    list.reset(extended);
    return true;
  };
  for (const auto& header : request.headers) {
    if (!is_valid_header(header))
      return std::unexpected(HttpError{ErrorClass::other, fmt::format("invalid header {}", header.name)});
    // "Name;" is libcurl's way of sending a header with an empty value.
    if (!append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value)) {
      return std::unexpected(HttpError{ErrorClass::other, "out of memory"});
    }
  }
  // Without these, libcurl would wait a second for a "100 Continue" before
  // larger bodies and label a body without a type as form data.
  bool added = append("Expect:");
  if (!find_header(request.headers, "Content-Type")) added = added && append("Content-Type:");
  if (!added) return std::unexpected(HttpError{ErrorClass::other, "out of memory"});
  return list;
}

void set_method_and_body(CURL* handle, const Request& request) {
  const bool sends_body = !request.body.empty() || request.method == Method::post || request.method == Method::put ||
                          request.method == Method::patch;
  if (request.method == Method::head) curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  if (sends_body) {
    // libcurl does not copy the body, so the request must stay unchanged until the transfer ends.
    // The explicit size lets the body contain NUL bytes and lets an empty POST go out with length
    // 0.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (request.method != Method::get && request.method != Method::head && request.method != Method::post) {
    // This replaces only the method word: a PUT is set up as a POST by the body options above and
    // renamed here. libcurl reads a C string, so method_name must return text that ends in a NUL.
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method_name(request.method).data());
  }
}

void set_client_options(CURL* handle, const ClientOptions& options) {
  if (!options.user_agent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
  if (options.connect_timeout) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout->count()));
  }
  // A limit of 0 turns following off, so a 302 is then returned as the final response.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, options.max_redirects);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // The first address may be http, but each redirect must lead to https; failure_text words the
  // refusal.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  if (options.ca_file) curl_easy_setopt(handle, CURLOPT_CAINFO, options.ca_file->c_str());
  if (options.tcp_keepalive) {
    const auto seconds = static_cast<long>(options.tcp_keepalive->count());
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, seconds);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, seconds);
  }
  if (options.idle_connection_lifetime) {
    curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idle_connection_lifetime->count()));
  }
  if (options.http2_ping_interval) set_upkeep_interval(handle, *options.http2_ping_interval);
}

void set_request_limits(CURL* handle, const Request& request) {
  if (request.timeout) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  // libcurl gives up when the speed stays below the limit for the whole duration. It reports this
  // as CURLE_OPERATION_TIMEDOUT, so a stalled transfer becomes a timeout like an overrun total
  // time.
  if (request.low_speed) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.low_speed->bytes_per_second));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed->duration.count()));
  }
}

}  // namespace

std::expected<ResponseHead, HttpError> run_transfer(CURL* handle, const ClientOptions& options, const Request& request,
                                                    BodySink& sink, const CancelToken& cancel) {
  // A request cancelled beforehand sends nothing and never touches the sink.
  if (cancel.is_cancelled()) return std::unexpected(cancelled());
  auto headers = header_list(request);
  TRY(headers);

  // The handle stores bare pointers to the transfer, the error buffer and the header list, so all
  // three must outlive curl_easy_perform.
  Transfer transfer(sink, cancel);
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for timeouts, which would not be sound with several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Larger reads than libcurl's 16 KiB let a download keep pace with the disk.
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  // Progress reporting is off by default, and without this on_progress would not be called.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  set_client_options(handle, options);
  set_method_and_body(handle, request);
  set_request_limits(handle, request);
  const CURLcode code = curl_easy_perform(handle);
  return transfer.result(code, error_text);
}

}  // namespace zarvo::http
