/*
 * Plays the Discord client on a Unix socket, with one thread that polls a wake pipe, the listener
 * and the open connections. The first frame of a connection is taken as its handshake; later
 * frames are recorded, and requests are answered by the test's handler or by the built-in answers.
 * The mutex guards the state shared between the test and that thread, and is released before a
 * handler runs or an answer is sent.
 */
#include "support/fake_discord_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <system_error>

namespace zarvo::testing {
namespace {

// Lowest byte first: 1 becomes the bytes 01 00 00 00.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A stream socket may hand over a frame in pieces, so this reads on until `size` bytes are there.
// The end of the stream or an error gives false.
bool read_exactly(int fd, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const auto got = ::recv(fd, out + done, size - done, 0);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// MSG_NOSIGNAL keeps a peer that has already hung up from killing the test program with SIGPIPE;
// the failed send itself is ignored.
void send_frames(int fd, const std::vector<DiscordFrame>& frames) {
  for (const auto& frame : frames) {
    std::string bytes;
    put_u32(bytes, frame.opcode);
    put_u32(bytes, static_cast<std::uint32_t>(frame.body.size()));
    bytes += frame.body;
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
}

// Text that is not JSON yields a discarded value instead of an exception on the serving thread.
nlohmann::json parsed(const std::string& body) { return nlohmann::json::parse(body, nullptr, false); }

}  // namespace

// The socket listens before the thread starts, so a client can connect as soon as the constructor
// returns; its connection waits in the backlog until it is accepted.
FakeDiscordClient::FakeDiscordClient(std::filesystem::path folder, int index)
    : path_(std::move(folder) / ("discord-ipc-" + std::to_string(index))) {
  handshake_answer_ = {DiscordFrame::of(1, {{"cmd", "DISPATCH"}, {"evt", "READY"}, {"data", {{"v", 1}}}})};
  listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
  // bind() fails when the path exists, even if it is only a socket file that nobody listens on any
  // more.
  std::filesystem::remove(path_);
  if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_.get(), 8) != 0) {
    throw std::system_error(errno, std::generic_category(), path_.string());
  }
  auto wake = WakePipe::open();
  if (!wake) throw std::runtime_error(wake.error().message());
  wake_.emplace(std::move(*wake));
  thread_ = std::thread([this] { serve(); });
}

FakeDiscordClient::~FakeDiscordClient() {
  // The thread polls without a timeout, so without this wake-up the join could wait forever.
  wake_->wake();
  thread_.join();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void FakeDiscordClient::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void FakeDiscordClient::set_handshake_answer(std::vector<DiscordFrame> frames) {
  std::lock_guard lock(mutex_);
  handshake_answer_ = std::move(frames);
}

void FakeDiscordClient::accept_tokens(std::set<std::string> tokens) {
  std::lock_guard lock(mutex_);
  accepted_tokens_ = std::move(tokens);
}

void FakeDiscordClient::set_voice(bool mute, bool deaf) {
  std::lock_guard lock(mutex_);
  mute_ = mute;
  deaf_ = deaf;
}

bool FakeDiscordClient::muted() const {
  std::lock_guard lock(mutex_);
  return mute_;
}

std::vector<bool> FakeDiscordClient::mute_changes() const {
  std::lock_guard lock(mutex_);
  return mute_changes_;
}

std::vector<nlohmann::json> FakeDiscordClient::handshakes() const {
  std::lock_guard lock(mutex_);
  return handshakes_;
}

std::vector<DiscordFrame> FakeDiscordClient::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Takes no lock itself: received() locks the mutex, which is not recursive, and returns a copy to
// work on.
std::vector<nlohmann::json> FakeDiscordClient::requests() const {
  std::vector<nlohmann::json> out;
  for (const auto& frame : received()) {
    if (frame.opcode == 1) out.push_back(parsed(frame.body));
  }
  return out;
}

int FakeDiscordClient::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

// Only shuts the sockets down and leaves `open_` alone. The serving thread wakes from poll, reads
// the end of the stream and removes the connections, so no descriptor is closed while it is in use
// there.
void FakeDiscordClient::drop_connections() {
  std::lock_guard lock(mutex_);
  for (const auto& connection : open_) ::shutdown(connection.fd.get(), SHUT_RDWR);
}

// Echoes the request's command and nonce, by which a caller can match the answer to its request.
DiscordFrame FakeDiscordClient::reply(const nlohmann::json& request, nlohmann::json data) {
  return DiscordFrame::of(1, {{"cmd", request.value("cmd", "")},
                              {"data", std::move(data)},
                              {"evt", nullptr},
                              {"nonce", request.value("nonce", "")}});
}

DiscordFrame FakeDiscordClient::error_reply(const nlohmann::json& request, int code, std::string message) {
  return DiscordFrame::of(1, {{"cmd", request.value("cmd", "")},
                              {"data", {{"code", code}, {"message", std::move(message)}}},
                              {"evt", "ERROR"},
                              {"nonce", request.value("nonce", "")}});
}

// Locks the mutex, so it must be called without it held; a test's handler may call it for requests
// it does not want to answer itself.
std::vector<DiscordFrame> FakeDiscordClient::answer_like_discord(const nlohmann::json& request) {
  const auto command = request.value("cmd", "");
  const auto args = request.value("args", nlohmann::json::object());
  std::lock_guard lock(mutex_);
  if (command == "AUTHORIZE") return {reply(request, {{"code", "fake-code"}})};
  if (command == "AUTHENTICATE") {
    const auto token = args.value("access_token", "");
    if (!accepted_tokens_.empty() && !accepted_tokens_.contains(token)) {
      return {error_reply(request, 4009, "Invalid access token")};
    }
    return {reply(request, {{"user", {{"username", "tester"}}}})};
  }
  // A request without "mute" keeps the present flag but is still recorded as a change. Control
  // then falls through to the answer shared with GET_VOICE_SETTINGS, which reports the new state.
  if (command == "SET_VOICE_SETTINGS") {
    mute_ = args.value("mute", mute_);
    mute_changes_.push_back(mute_);
  }
  if (command == "GET_VOICE_SETTINGS" || command == "SET_VOICE_SETTINGS") {
    return {reply(request, {{"mute", mute_}, {"deaf", deaf_}})};
  }
  return {error_reply(request, 4000, "Unknown command")};
}

void FakeDiscordClient::serve() {
  for (;;) {
    // Rebuilt in each round, as connections come and go. Index 0 is the wake pipe and 1 the
    // listener, so connections start at 2. One accepted below is first polled in the next round.
    std::vector<pollfd> watched = {{wake_->read_end(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
    {
      std::lock_guard lock(mutex_);
      for (const auto& connection : open_) watched.push_back({connection.fd.get(), POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), -1) < 0) continue;
    // Checked before any other descriptor, so frames still waiting do not delay the end.
    if (watched[0].revents != 0) return;
    if (watched[1].revents & POLLIN) {
      UniqueFd accepted(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (accepted) {
        std::lock_guard lock(mutex_);
        open_.push_back({std::move(accepted), false});
        ++connections_;
      }
    }
    for (std::size_t i = 2; i < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      // Looked up by descriptor because the push_back above may have moved the elements of
      // `open_`. The pointer stays valid after the lock is released, since only this thread adds
      // or removes connections.
      Connection* connection = nullptr;
      {
        std::lock_guard lock(mutex_);
        for (auto& candidate : open_) {
          if (candidate.fd.get() == watched[i].fd) connection = &candidate;
        }
      }
      if (connection != nullptr && !handle_frame(*connection)) {
        std::lock_guard lock(mutex_);
        std::erase_if(open_, [&](const Connection& c) { return c.fd.get() == watched[i].fd; });
      }
    }
  }
}

void FakeDiscordClient::ping_back_until(std::chrono::steady_clock::time_point until) {
  std::lock_guard lock(mutex_);
  ping_back_until_ = until;
}

// Handles exactly one frame; false means that the peer is gone and the connection is to be
// removed.
bool FakeDiscordClient::handle_frame(Connection& connection) {
  char header[8];
  if (!read_exactly(connection.fd.get(), header, sizeof(header))) return false;
  std::uint32_t opcode = 0;
  std::uint32_t length = 0;
  // Both numbers are little-endian, so their bytes are taken from last to first: 05 00 00 00 gives
  // 5.
  for (int i = 3; i >= 0; --i) {
    opcode = opcode << 8 | static_cast<unsigned char>(header[i]);
    length = length << 8 | static_cast<unsigned char>(header[4 + i]);
  }
  std::string body(length, '\0');
  if (length > 0 && !read_exactly(connection.fd.get(), body.data(), length)) return false;
  // Whatever its opcode, the first frame goes into `handshakes_` and not into `received_`.
  if (!connection.handshaken) {
    std::vector<DiscordFrame> answer;
    {
      std::lock_guard lock(mutex_);
      connection.handshaken = true;
      handshakes_.push_back(parsed(body));
      answer = handshake_answer_;
    }
    send_frames(connection.fd.get(), answer);
    return true;
  }
  // Copied under the lock and used without it, so a handler may call this object's other methods
  // without a deadlock, and replacing the handler meanwhile does not disturb the running one.
  std::optional<Handler> handler;
  std::optional<std::chrono::steady_clock::time_point> ping_back_until;
  {
    std::lock_guard lock(mutex_);
    received_.push_back({opcode, body});
    handler = handler_;
    ping_back_until = ping_back_until_;
  }
  // A pong (4) sends its body back as a ping (3), so the exchange keeps itself going until the
  // deadline, provided the peer answers.
  if (opcode == 4 && ping_back_until && std::chrono::steady_clock::now() < *ping_back_until) {
    send_frames(connection.fd.get(), {DiscordFrame{3, body}});
    return true;
  }
  // Other opcodes are recorded above but get no answer, and the connection stays open.
  if (opcode != 1) return true;
  const auto request = parsed(body);
  // The handler runs on the serving thread, so one that blocks holds up all connections.
  send_frames(connection.fd.get(), handler ? (*handler)(request) : answer_like_discord(request));
  return true;
}

}  // namespace zarvo::testing
