/*
 * Speaks the Discord client's local RPC protocol over a local stream socket, as asio coroutines.
 * connect_ipc wraps an opened socket in an RpcConnection and shakes hands on it; after that each
 * command builds a JSON request for rpc_request, which writes one frame and reads frames until the
 * matching reply comes. The RpcConnection is the shared state: socket, nonce counter and recorded
 * failure, which is checked before a frame is written or read. Requests on one connection must run
 * one after another, because a running request discards replies that carry another nonce.
 */
#include "discord/rpc.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include <array>
#include <optional>
#include <variant>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"

namespace zarvo::discord {
namespace {

using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

constexpr int kEndpointCount = 10;

AppError internal(std::string text) { return AppError::internal(std::move(text)); }

// The end of the stream gets a fixed wording; other errors carry the message of their error code.
AppError disturbed(const std::error_code& error) {
  const std::string what = error == asio::error::eof ? "early eof" : error.message();
  return internal("Verbindung zu Discord gestört: " + what);
}

AppError no_answer() { return internal("Discord hat nicht geantwortet."); }

// Records the error on the connection and hands it back, so that marking and returning fit in one
// expression. Meant for errors after which the stream is broken or no longer stands at the start
// of a frame.
AppError failed(RpcConnection& connection, AppError error) {
  connection.mark_failed(error);
  return error;
}

// Header and body, with no time limit of its own.
asio::awaitable<Result<Frame>> read_whole_frame(RpcConnection& connection) {
  if (connection.failure()) co_return fail(*connection.failure());
  std::array<unsigned char, kFrameHeaderBytes> header_bytes{};
  // as_tuple turns an I/O error into a value instead of an exception, so it can be recorded on the
  // connection before it is returned.
  auto [header_error, header_read] = co_await asio::async_read(connection.socket(), asio::buffer(header_bytes),
                                                               asio::experimental::as_tuple(asio::use_awaitable));
  if (header_error) co_return fail(failed(connection, disturbed(header_error)));
  const auto header = decode_header(header_bytes);
  // The length comes from the other side and decides the allocation below, so it is checked first.
  // The refused body stays unread in the socket, which is why the connection counts as failed from
  // here on.
  if (header.length > kMaxFrameBody) {
    co_return fail(failed(connection, internal("Discord kündigte " + std::to_string(header.length) +
                                               " Bytes an — das ist unplausibel.")));
  }
  std::string body(header.length, '\0');
  if (header.length > 0) {
    auto [body_error, body_read] = co_await asio::async_read(connection.socket(), asio::buffer(body),
                                                             asio::experimental::as_tuple(asio::use_awaitable));
    if (body_error) co_return fail(failed(connection, disturbed(body_error)));
  }
  // A body that does not parse is returned as an error without marking the connection: its bytes
  // have been read completely, so the next read starts at a header again.
  auto payload = parse_body(body);
  CO_TRY(payload);
  co_return Frame{header.opcode, std::move(*payload)};
}

std::optional<std::string> find_text(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The type is tested before the comparison because get_ref throws on a mismatch. A number is
// therefore no match: a nonce of 1 does not equal "1".
bool is_text(const nlohmann::json& object, std::string_view key, std::string_view wanted) {
  if (!object.is_object()) return false;
  const auto found = object.find(key);
  return found != object.end() && found->is_string() && found->get_ref<const std::string&>() == wanted;
}

// Returns a reference into `reply`, so the reply must outlive it. Without "data" it refers to a
// shared null value, which the callers' is_object() tests turn away.
const nlohmann::json& data_of(const nlohmann::json& reply) {
  static const nlohmann::json none;
  if (!reply.is_object()) return none;
  const auto found = reply.find("data");
  return found == reply.end() ? none : *found;
}

// Uses frames directly instead of rpc_request, because the greeting carries no nonce and its
// answer is recognised by the READY event. The connection is held by value and is given back only
// on success.
asio::awaitable<Result<RpcConnection>> shake_hands(RpcConnection connection, std::string application_id) {
  nlohmann::json hello = {{"v", 1}, {"client_id", std::move(application_id)}};
  CO_TRY(co_await write_frame(connection, RpcOpcode::handshake, hello));
  auto answer = co_await read_frame(connection, kRequestTimeout);
  CO_TRY(answer);
  if (answer->opcode == static_cast<std::uint32_t>(RpcOpcode::close)) {
    co_return fail(internal("Discord hat die Verbindung abgewiesen: " + close_message(answer->payload)));
  }
  if (!is_text(answer->payload, "evt", "READY")) {
    co_return fail(internal("Discord antwortete unerwartet auf den Handschlag: " +
                            find_text(answer->payload, "evt").value_or("")));
  }
  log::info(kDiscordRpcLogTarget, "Mit Discord verbunden");
  co_return std::move(connection);
}

}  // namespace

asio::awaitable<Result<RpcConnection>> connect_ipc(platform::DiscordIpc& ipc, std::string application_id) {
  const auto executor = co_await asio::this_coro::executor;
  for (int index = 0; index < kEndpointCount; ++index) {
    auto opened = ipc.open(index);
    if (!opened) {
      log::trace(kDiscordRpcLogTarget, "Anschluss nicht erreichbar",
                 {{"index", index}, {"error", opened.error().detail()}});
      continue;
    }
    asio::local::stream_protocol::socket socket(executor);
    std::error_code assigned;
    // `opened` keeps the descriptor until the socket has taken it over. Releasing it before assign
    // would leave it without an owner on failure; not releasing it afterwards would leave it with
    // two.
    socket.assign(asio::local::stream_protocol(), opened->get(), assigned);
    if (assigned) {
      log::trace(kDiscordRpcLogTarget, "Anschluss nicht erreichbar", {{"index", index}, {"error", assigned.message()}});
      continue;
    }
    opened->release();
    log::debug(kDiscordRpcLogTarget, "Discord-Anschluss geöffnet", {{"index", index}});
    // A failed handshake drops the connection, which closes the socket.
    RpcConnection connection(std::move(socket));
    // The string can be moved inside the loop because this line leaves the function whatever the
    // handshake gives.
    co_return co_await shake_hands(std::move(connection), std::move(application_id));
  }
  // Reached only when no index gave a usable socket; the single reasons stand in the trace log,
  // not in this error.
  co_return fail(internal("Discord ist nicht erreichbar. Läuft der Discord-Client?"));
}

asio::awaitable<Result<void>> write_frame(RpcConnection& connection, RpcOpcode opcode, const nlohmann::json& payload) {
  if (connection.failure()) co_return fail(*connection.failure());
  // An encoding error returns before any byte is sent, so the connection stays usable. The encoded
  // frame must live until the write ends, since asio::buffer only points at it.
  auto frame = encode_frame(opcode, payload);
  CO_TRY(frame);
  // A client that stops reading would hold a pong of up to a MiB, and the
  // lock of the whole connection with it, for ever; half a frame in the
  // socket leaves it out of step, so a write that runs out ends it.
  asio::steady_timer timer(co_await asio::this_coro::executor, kRequestTimeout);
  auto writing =
      asio::async_write(connection.socket(), asio::buffer(*frame), asio::experimental::as_tuple(asio::use_awaitable));
  auto waiting = timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
  // Whichever finishes first wins and the other is cancelled. With as_tuple a failed write also
  // counts as finished, so index 0 means that the write ended, well or badly, and index 1 that the
  // time ran out.
  auto first = co_await (std::move(writing) || std::move(waiting));
  if (first.index() == 1) {
    co_return fail(failed(connection, internal("Verbindung zu Discord gestört: Discord nimmt seit " +
                                               std::to_string(kRequestTimeout.count()) + " s nichts an")));
  }
  auto [error, written] = std::get<0>(first);
  if (error) co_return fail(failed(connection, disturbed(error)));
  if (written != frame->size()) {
    co_return fail(failed(connection, internal("Verbindung zu Discord gestört: nichts geschrieben")));
  }
  co_return Result<void>{};
}

// Races read_whole_frame against a timer. On a time-out the failure is set after the race, so it
// replaces whatever the cancelled read may have recorded, and later calls report the missing
// answer.
asio::awaitable<Result<Frame>> read_frame(RpcConnection& connection, Clock::duration timeout) {
  asio::steady_timer timer(co_await asio::this_coro::executor, timeout);
  auto reading = read_whole_frame(connection);
  auto waiting = timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
  auto first = co_await (std::move(reading) || std::move(waiting));
  // The read given up may have taken part of a frame: the stream is out of
  // step and its holder must not read on from there.
  if (first.index() == 1) co_return fail(failed(connection, no_answer()));
  co_return std::get<0>(std::move(first));
}

asio::awaitable<Result<nlohmann::json>> rpc_request(RpcConnection& connection, nlohmann::json request,
                                                    Clock::duration timeout) {
  // The nonce ties the reply to this request and overwrites one the caller may have set. The
  // second request on a connection sends "2", so a reply carrying "1" is passed over.
  const std::string nonce = connection.next_nonce();
  request["nonce"] = nonce;
  CO_TRY(co_await write_frame(connection, RpcOpcode::frame, request));
  // The time for the reply starts once the request is written; the write has its own limit. The
  // deadline is fixed, so skipped frames do not extend it: with 5 s and an event after 3 s, the
  // next read gets 2 s.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Clamped at zero so that an overrun deadline meets the equality test below. Giving up there
    // happens between two frames, so the connection is not marked as failed.
    const auto remaining = std::max(deadline - Clock::now(), Clock::duration::zero());
    if (remaining == Clock::duration::zero()) co_return fail(no_answer());
    auto frame = co_await read_frame(connection, remaining);
    CO_TRY(frame);
    // Pings are handled before the nonce test, which would otherwise skip them unanswered. The
    // pong returns the ping's payload unchanged.
    if (frame->opcode == static_cast<std::uint32_t>(RpcOpcode::ping)) {
      CO_TRY(co_await write_frame(connection, RpcOpcode::pong, frame->payload));
      continue;
    }
    if (frame->opcode == static_cast<std::uint32_t>(RpcOpcode::close)) {
      co_return fail(internal("Discord hat die Verbindung beendet: " + close_message(frame->payload)));
    }
    // Events and late replies to earlier requests are not ours.
    if (!is_text(frame->payload, "nonce", nonce)) continue;
    // Tested after the nonce, so an error reply to an earlier request cannot fail this one.
    if (is_text(frame->payload, "evt", "ERROR")) co_return fail(internal(rpc_error_text(frame->payload)));
    co_return std::move(frame->payload);
  }
}

asio::awaitable<Result<void>> authenticate(RpcConnection& connection, std::string access_token) {
  nlohmann::json request = {{"cmd", "AUTHENTICATE"}, {"args", {{"access_token", std::move(access_token)}}}};
  auto reply = co_await rpc_request(connection, std::move(request), kRequestTimeout);
  CO_TRY(reply);
  // Reached only after a reply to this request that is no error. The user name below serves the
  // log alone; without it "?" is logged and the call still succeeds.
  connection.mark_authenticated();
  const auto& data = data_of(*reply);
  const auto user = data.is_object() && data.contains("user") ? data.at("user") : nlohmann::json();
  const std::string account = find_text(user, "username").value_or("?");
  log::info(kDiscordRpcLogTarget, "Bei Discord angemeldet", {{"konto", log::Identifying{account}}});
  co_return Result<void>{};
}

// "mute" must be present as a boolean, otherwise the call fails; a missing or oddly typed "deaf"
// counts as false.
asio::awaitable<Result<VoiceState>> get_voice_settings(RpcConnection& connection) {
  nlohmann::json request = {{"cmd", "GET_VOICE_SETTINGS"}};
  auto reply = co_await rpc_request(connection, std::move(request), kRequestTimeout);
  CO_TRY(reply);
  const auto& data = data_of(*reply);
  // For data that is no object, end() is only a placeholder; the condition below tests is_object()
  // first and never looks at the iterator then.
  const auto mute = data.is_object() ? data.find("mute") : data.end();
  if (!data.is_object() || mute == data.end() || !mute->is_boolean()) {
    co_return fail(internal("Discord hat den Stummschaltzustand nicht geliefert."));
  }
  const auto deaf = data.find("deaf");
  co_return VoiceState{mute->get<bool>(), deaf != data.end() && deaf->is_boolean() && deaf->get<bool>()};
}

// Sends "mute" alone. The content of the reply is not read: success means that Discord answered
// without an error, not that the new state was compared.
asio::awaitable<Result<void>> set_voice_mute(RpcConnection& connection, bool mute) {
  nlohmann::json request = {{"cmd", "SET_VOICE_SETTINGS"}, {"args", {{"mute", mute}}}};
  auto reply = co_await rpc_request(connection, std::move(request), kRequestTimeout);
  CO_TRY(reply);
  co_return Result<void>{};
}

// Waits with kAuthorizeTimeout instead of the usual limit, because a person has to answer in the
// client. The code is not an access token and does not fit authenticate.
asio::awaitable<Result<std::string>> authorize(RpcConnection& connection, std::string application_id) {
  nlohmann::json request = {
      {"cmd", "AUTHORIZE"},
      {"args",
       {{"client_id", std::move(application_id)}, {"scopes", nlohmann::json::array({"rpc", "rpc.voice.write"})}}}};
  auto reply = co_await rpc_request(connection, std::move(request), kAuthorizeTimeout);
  CO_TRY(reply);
  const auto& data = data_of(*reply);
  const auto code = data.is_object() ? data.find("code") : data.end();
  if (!data.is_object() || code == data.end() || !code->is_string()) {
    co_return fail(internal("Discord hat keinen Autorisierungscode geliefert."));
  }
  co_return code->get<std::string>();
}

}  // namespace zarvo::discord
