#pragma once
// A stand-in for the Discord client: it listens on a Unix-domain socket
// "discord-ipc-N" in a folder and speaks the client's frame protocol. By
// default it answers like the client (approval code, login, voice settings);
// a test can replace the answers to the handshake and to each request, with
// any frames, pings, events and wrong nonces included.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/unique_fd.hpp"
#include "base/wake_pipe.hpp"

namespace zarvo::testing {

struct DiscordFrame {
  std::uint32_t opcode = 1;
  std::string body;  // the bytes as sent, not necessarily JSON

  static DiscordFrame of(std::uint32_t opcode, const nlohmann::json& payload) { return {opcode, payload.dump()}; }
};

class FakeDiscordClient {
 public:
  // The answers to one request, sent in order; none answers nothing.
  using Handler = std::function<std::vector<DiscordFrame>(const nlohmann::json& request)>;

  explicit FakeDiscordClient(std::filesystem::path folder, int index = 0);
  ~FakeDiscordClient();
  FakeDiscordClient(const FakeDiscordClient&) = delete;
  FakeDiscordClient& operator=(const FakeDiscordClient&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void set_handler(Handler handler);
  void set_handshake_answer(std::vector<DiscordFrame> frames);
  // Only these access tokens log in; with none set every token does.
  void accept_tokens(std::set<std::string> tokens);
  void set_voice(bool mute, bool deaf);
  // Answers every pong with the next ping until `until`: pings that never
  // stop, as a busy client sends them.
  void ping_back_until(std::chrono::steady_clock::time_point until);

  bool muted() const;
  // The mute flags of every SET_VOICE_SETTINGS, in order.
  std::vector<bool> mute_changes() const;
  // Every handshake payload received.
  std::vector<nlohmann::json> handshakes() const;
  // Every frame after a handshake, with its opcode, in order.
  std::vector<DiscordFrame> received() const;
  // The requests (opcode 1) among them, parsed.
  std::vector<nlohmann::json> requests() const;
  int connections() const;
  // Ends every open connection, as a client that quits or restarts does.
  void drop_connections();

  // What the client itself answers to `request`.
  std::vector<DiscordFrame> answer_like_discord(const nlohmann::json& request);
  static DiscordFrame reply(const nlohmann::json& request, nlohmann::json data);
  static DiscordFrame error_reply(const nlohmann::json& request, int code, std::string message);

 private:
  struct Connection {
    UniqueFd fd;
    bool handshaken = false;
  };
  void serve();
  bool handle_frame(Connection& connection);

  std::filesystem::path path_;
  UniqueFd listener_;
  std::optional<WakePipe> wake_;
  mutable std::mutex mutex_;
  std::vector<Connection> open_;
  std::optional<Handler> handler_;
  std::vector<DiscordFrame> handshake_answer_;
  std::set<std::string> accepted_tokens_;
  std::optional<std::chrono::steady_clock::time_point> ping_back_until_;
  bool mute_ = false;
  bool deaf_ = false;
  std::vector<bool> mute_changes_;
  std::vector<nlohmann::json> handshakes_;
  std::vector<DiscordFrame> received_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace zarvo::testing
