#pragma once
// Settings of one HTTP client, shared by every request it sends.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace zarvo::http {

struct ClientOptions {
  // Empty: no User-Agent header at all.
  std::string user_agent;
  // Setting up the connection (resolving, TCP, TLS); none: libcurl's own
  // limit of 300 s.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // Redirects followed in a row before the request fails; 0 answers with the
  // redirect itself. Redirects lead to HTTPS only, so an http address may be
  // upgraded but an https one is never downgraded.
  long max_redirects = 10;
  // Certificate authorities to trust instead of the system's.
  std::optional<std::filesystem::path> ca_file;
  // TCP keep-alive probes on idle connections.
  std::optional<std::chrono::seconds> tcp_keepalive;
  // How long an idle connection stays in the pool for the next request; none:
  // libcurl's own 118 s.
  std::optional<std::chrono::seconds> idle_connection_lifetime;
  // HTTP/2 PING frames on the client's connections at this interval, also
  // while no request is open, so that servers and middle boxes keep an idle
  // connection for the next request; none: no pings.
  std::optional<std::chrono::seconds> http2_ping_interval;
};

}  // namespace zarvo::http
