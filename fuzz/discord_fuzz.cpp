// What the Discord client sends on its local RPC connection, as one byte
// stream over a real socket pair: the handshake's answer, then the replies,
// events and pings the program reads on its requests (login, voice state,
// mute, approval), in that order. A frame the program answers must come back
// whole in its encoding. The same bytes are also read as the token
// endpoint's answer, whose record must survive being stored and read again.

#include <sys/socket.h>

#include <asio/experimental/as_tuple.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "discord/frame.hpp"
#include "discord/oauth.hpp"
#include "discord/rpc.hpp"
#include "fuzz_input.hpp"

namespace {

using namespace zarvo::discord;
using Socket = asio::local::stream_protocol::socket;

// The client's end at endpoint 0, handed out once.
class OneEndpoint final : public zarvo::platform::DiscordIpc {
 public:
  explicit OneEndpoint(int descriptor) : descriptor_(descriptor) {}
  zarvo::Result<zarvo::platform::IpcStream> open(int index) override {
    if (index != 0 || descriptor_ < 0) return zarvo::fail(zarvo::AppError(zarvo::ErrorKind::discord, "nicht da"));
    return zarvo::platform::IpcStream(std::exchange(descriptor_, -1));
  }
  zarvo::Result<std::vector<std::string>> list_names() override { return std::vector<std::string>{}; }

 private:
  int descriptor_;
};

asio::awaitable<void> send_and_close(Socket& client, std::string_view bytes) {
  auto [error, written] = co_await asio::async_write(client, asio::buffer(bytes.data(), bytes.size()),
                                                     asio::experimental::as_tuple(asio::use_awaitable));
  (void)error;
  (void)written;
  std::error_code ignored;
  client.shutdown(Socket::shutdown_send, ignored);
}

// What the program writes is read and dropped, so that its writes never
// wait for room.
asio::awaitable<void> drain(Socket& client) {
  std::array<char, 4096> sink{};
  for (;;) {
    auto [error, read] =
        co_await client.async_read_some(asio::buffer(sink), asio::experimental::as_tuple(asio::use_awaitable));
    if (error) co_return;
  }
}

asio::awaitable<void> program_side(OneEndpoint& ipc) {
  auto connection = co_await connect_ipc(ipc, "4711");
  if (!connection) co_return;
  (void)co_await authenticate(*connection, "zugang");
  (void)co_await get_voice_settings(*connection);
  (void)co_await set_voice_mute(*connection, true);
  (void)co_await authorize(*connection, "4711");
}

void read_as_stream(std::string_view bytes) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) zarvo::fuzz::finding("no socket pair");
  asio::io_context context;
  Socket client(context, asio::local::stream_protocol(), ends[1]);
  OneEndpoint ipc(ends[0]);
  asio::co_spawn(context, send_and_close(client, bytes), asio::detached);
  asio::co_spawn(context, drain(client), asio::detached);
  asio::co_spawn(context, program_side(ipc), asio::detached);
  context.run();
}

// A body the program reads is one it can write again unchanged.
void encode_again(std::string_view body) {
  auto payload = parse_body(body);
  if (!payload) return;
  (void)close_message(*payload);
  (void)rpc_error_text(*payload);
  const auto frame = encode_frame(RpcOpcode::pong, *payload);
  if (!frame) return;
  std::array<unsigned char, kFrameHeaderBytes> head{};
  std::copy_n(frame->begin(), kFrameHeaderBytes, head.begin());
  const auto header = decode_header(head);
  const auto again = parse_body(std::string_view(*frame).substr(kFrameHeaderBytes));
  if (header.opcode != 4 || header.length != frame->size() - kFrameHeaderBytes) {
    zarvo::fuzz::finding("a frame header does not match its body");
  }
  if (!again || *again != *payload) zarvo::fuzz::finding("an encoded body reads back changed");
}

void read_as_tokens(std::string_view text) {
  const auto tokens = parse_tokens(text);
  if (!tokens) return;
  const auto again = parse_tokens(tokens_json(*tokens));
  if (!again || *again != *tokens) zarvo::fuzz::finding("stored tokens read back changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = zarvo::fuzz::as_text(data, size);
  read_as_stream(bytes);
  if (bytes.size() >= kFrameHeaderBytes) encode_again(bytes.substr(kFrameHeaderBytes));
  read_as_tokens(bytes);
  return 0;
}
