#pragma once
// One connection to the Discord client's local RPC interface: finding and
// opening the endpoint, the handshake, frames in and out, one request with
// its nonce and time-out, and the requests the program sends.
//
// Every failure is `internal` with a German text; a failed request leaves
// the connection with its holder, who decides whether to drop it. Dropping
// the connection is the only way it ends.

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "discord/frame.hpp"
#include "platform/discord_ipc.hpp"

namespace zarvo::discord {

inline constexpr std::chrono::seconds kRequestTimeout{5};
inline constexpr std::chrono::seconds kAuthorizeTimeout{120};

struct VoiceState {
  bool mute = false;
  bool deaf = false;
};

struct Frame {
  std::uint32_t opcode = 0;
  nlohmann::json payload;
};

class RpcConnection {
 public:
  RpcConnection(asio::local::stream_protocol::socket socket) : socket_(std::move(socket)) {}

  asio::local::stream_protocol::socket& socket() { return socket_; }
  // The nonce of the next request, counted from 1 on each connection.
  std::string next_nonce() { return std::to_string(++nonce_); }
  bool authenticated() const { return authenticated_; }
  void mark_authenticated() { authenticated_ = true; }
  // After a failed read or write the stream is gone or out of step with its
  // frames, and a socket reports its end only once: every later frame fails
  // at once with the first failure instead of waiting out its time limit.
  const std::optional<AppError>& failure() const { return failure_; }
  void mark_failed(const AppError& error) { failure_ = error; }

 private:
  asio::local::stream_protocol::socket socket_;
  std::uint64_t nonce_ = 0;
  bool authenticated_ = false;
  std::optional<AppError> failure_;
};

// Tries the endpoints 0 to 9 once each and shakes hands on the first that
// opens; later ones are not tried, not even when the handshake fails.
asio::awaitable<Result<RpcConnection>> connect_ipc(platform::DiscordIpc& ipc, std::string application_id);

asio::awaitable<Result<void>> write_frame(RpcConnection& connection, RpcOpcode opcode, const nlohmann::json& payload);
// The whole frame within `timeout`.
asio::awaitable<Result<Frame>> read_frame(RpcConnection& connection, std::chrono::steady_clock::duration timeout);
// Sends `request` (with "cmd" and maybe "args") under the next nonce and
// returns the reply carrying that nonce; pings are answered, everything else
// is skipped, all within one deadline.
asio::awaitable<Result<nlohmann::json>> rpc_request(RpcConnection& connection, nlohmann::json request,
                                                    std::chrono::steady_clock::duration timeout);

asio::awaitable<Result<void>> authenticate(RpcConnection& connection, std::string access_token);
asio::awaitable<Result<VoiceState>> get_voice_settings(RpcConnection& connection);
asio::awaitable<Result<void>> set_voice_mute(RpcConnection& connection, bool mute);
// The "code" of an approval the user gave in the client (up to 120 s).
asio::awaitable<Result<std::string>> authorize(RpcConnection& connection, std::string application_id);

}  // namespace zarvo::discord
