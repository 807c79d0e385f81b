#pragma once
// How a request failed. Callers turn the class into their own AppError kinds
// and messages; the text is the client's own description (libcurl's, for
// transport failures).

#include <cstdint>
#include <string>

namespace zarvo::http {

enum class ErrorClass : std::uint8_t {
  timeout,        // a time-out ran out: connecting, the whole exchange or the low-speed limit
  no_connection,  // the host could not be resolved or the connection not opened
  cancelled,      // the caller's cancel token fired
  sink,           // the body's receiver refused it (a file that cannot be written, say)
  broken_answer,  // the answer had begun (its status line came) but broke off
  no_client,      // the client could not set up the exchange at all
  other,          // everything else: TLS, a broken answer, a refused redirect, a bad request
};

struct HttpError {
  ErrorClass error_class = ErrorClass::other;
  std::string text;
  // broken_answer: the status of the answer that broke off.
  int status = 0;

  bool operator==(const HttpError&) const = default;
};

}  // namespace zarvo::http
