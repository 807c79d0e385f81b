/*
 * Drives the RPC connection against a fake Discord client that listens on sockets in the test's
 * folder and answers with scripted frames. A test sets the handshake answer or the request
 * handler, connects, sends requests and then looks at the error detail, the captured log or the
 * frames the fake received. Much of it concerns state that lives in the connection: the nonce
 * counter, the login flag and whether the stream can still be read after a failure. Opcode 1
 * carries ordinary messages, 2 closes, 3 is a ping and 4 its pong.
 */
#include "discord/rpc.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "discord_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::discord {
namespace {

using namespace std::chrono_literals;
using testing::DiscordFrame;
using testing::FakeDiscordClient;
using json = nlohmann::json;

class Rpc : public DiscordFixture {
 protected:
  Result<RpcConnection> connect() { return run(connect_ipc(*ipc, "4711")); }
  RpcConnection connected() {
    auto connection = connect();
    EXPECT_TRUE(connection) << connection.error().message();
    return std::move(*connection);
  }
  // Takes the connection by reference because each request advances its nonce counter, and a
  // failure can leave it spent for the requests that follow.
  Result<json> request(RpcConnection& connection, json body, std::chrono::milliseconds timeout = 2s) {
    return run(rpc_request(connection, std::move(body), timeout));
  }
  log::LogCapture logs;
};

TEST_F(Rpc, WithoutAClientTenEndpointsAreTriedAndTheCallFails) {
  const auto connection = connect();
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().message(), "Interner Fehler: Discord ist nicht erreichbar. Läuft der Discord-Client?");
  // One log entry per endpoint, so the count shows that the search went through all ten before
  // giving up.
  EXPECT_EQ(logs.with_message("Anschluss nicht erreichbar", kDiscordRpcLogTarget).size(), 10u);
}

TEST_F(Rpc, TheFirstEndpointThatOpensIsUsedAndALaterOneIsNotTriedAfterAFailedHandshake) {
  // Nothing listens at index 0, so the search has to pass over it and opens index 1 first.
  FakeDiscordClient first(folder.path(), 1);
  FakeDiscordClient second(folder.path(), 2);
  // The endpoint opens but its handshake fails. That ends the call, although the client at index 2
  // could still be tried.
  first.set_handshake_answer({DiscordFrame::of(1, {{"evt", "NOPE"}})});
  const auto connection = connect();
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().detail(), "Discord antwortete unerwartet auf den Handschlag: NOPE");
  const auto opened = logs.with_message("Discord-Anschluss geöffnet", kDiscordRpcLogTarget);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].field("index")->value, "1");
  EXPECT_EQ(second.connections(), 0);
  ASSERT_EQ(first.handshakes().size(), 1u);
  EXPECT_EQ(first.handshakes()[0], json({{"client_id", "4711"}, {"v", 1}}));
}

TEST_F(Rpc, HandshakeAnswers) {
  struct Case {
    const char* name;
    std::vector<DiscordFrame> answer;
    // Compared as the start of the detail, since a parser message may follow.
    std::string failure;  // empty: connects
  };
  // The event decides, not the opcode: READY connects even in a frame with opcode 4. A body
  // without an event, or an empty one, leaves the event name in the message blank. Opcode 2 is a
  // refusal instead, with "ohne Angabe" standing in for a missing message.
  const Case cases[] = {
      {"ready", {DiscordFrame::of(1, {{"evt", "READY"}})}, ""},
      {"ready as any opcode", {DiscordFrame::of(4, {{"evt", "READY"}})}, ""},
      {"other event",
       {DiscordFrame::of(1, {{"evt", "ERROR"}})},
       "Discord antwortete unerwartet auf den Handschlag: ERROR"},
      {"no event", {DiscordFrame::of(1, {{"cmd", "DISPATCH"}})}, "Discord antwortete unerwartet auf den Handschlag: "},
      {"empty body", {DiscordFrame{1, ""}}, "Discord antwortete unerwartet auf den Handschlag: "},
      {"close with message",
       {DiscordFrame::of(2, {{"code", 4000}, {"message", "Invalid Client ID"}})},
       "Discord hat die Verbindung abgewiesen: Invalid Client ID"},
      {"close without message", {DiscordFrame{2, ""}}, "Discord hat die Verbindung abgewiesen: ohne Angabe"},
      {"no JSON", {DiscordFrame{1, "{nicht"}}, "Antwort von Discord unlesbar: "},
  };
  // One fake serves all the cases; each round opens a new connection, which meets the answer set
  // just before.
  auto& fake = start_client();
  for (const auto& c : cases) {
    fake.set_handshake_answer(c.answer);
    const auto connection = connect();
    if (c.failure.empty()) {
      EXPECT_TRUE(connection) << c.name;
      continue;
    }
    ASSERT_FALSE(connection) << c.name;
    EXPECT_TRUE(connection.error().detail().starts_with(c.failure)) << c.name << ": " << connection.error().detail();
  }
}

TEST_F(Rpc, NoncesCountFromOneOnEveryConnection) {
  auto& fake = start_client();
  // The connection ends with each round, so the expected nonces are 1, 2, 1, 2. A counter shared
  // between connections would give 3 and 4 in the second round.
  for (int round = 0; round < 2; ++round) {
    auto connection = connected();
    ASSERT_TRUE(request(connection, {{"cmd", "GET_VOICE_SETTINGS"}}));
    ASSERT_TRUE(request(connection, {{"cmd", "GET_VOICE_SETTINGS"}}));
  }
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 4u);
  // The exact text also shows that the nonce is sent as a string, not as a number.
  EXPECT_EQ(requests[0].dump(), R"({"cmd":"GET_VOICE_SETTINGS","nonce":"1"})");
  EXPECT_EQ(requests[1]["nonce"], "2");
  EXPECT_EQ(requests[2]["nonce"], "1");
  EXPECT_EQ(requests[3]["nonce"], "2");
}

TEST_F(Rpc, APingIsAnsweredAndForeignFramesAreSkippedUntilTheReply) {
  auto& fake = start_client();
  // The request carries the nonce "1". None of the four frames after the ping matches it: a null
  // nonce, another string, the number 1 instead of the text, and an array that has no nonce at
  // all. Only the last frame is the reply.
  fake.set_handler([](const json& request) {
    return std::vector<DiscordFrame>{
        DiscordFrame::of(3, {{"ping", 42}}),
        DiscordFrame::of(1, {{"evt", "VOICE_SETTINGS_UPDATE"}, {"nonce", nullptr}}),
        DiscordFrame::of(1, {{"nonce", "99"}}),
        DiscordFrame::of(1, {{"nonce", 1}}),
        DiscordFrame::of(1, json::array({1, 2})),
        FakeDiscordClient::reply(request, {{"ok", true}}),
    };
  });
  auto connection = connected();
  const auto reply = request(connection, {{"cmd", "X"}});
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ((*reply)["data"]["ok"], true);
  // The reply can reach us before the fake has read the pong we sent.
  ASSERT_TRUE(testing::wait_until([&] { return fake.received().size() >= 2; }));
  const auto received = fake.received();
  // The handshake is not counted here: the first frame is the request, the second the pong, which
  // must return the ping's body unchanged.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].opcode, 4u);
  EXPECT_EQ(received[1].body, R"({"ping":42})");
}

// The client pings on for 20 s: a deadline that each ping moved on would
// keep the request waiting all that time.
TEST_F(Rpc, APingDoesNotExtendTheDeadline) {
  auto& fake = start_client();
  // This first ping starts the exchange; after it, the fake keeps pinging in response to the pongs
  // until the time set below.
  fake.set_handler([](const json&) { return std::vector<DiscordFrame>{DiscordFrame::of(3, {{"p", 1}})}; });
  fake.ping_back_until(std::chrono::steady_clock::now() + 20s);
  auto connection = connected();
  const auto started = std::chrono::steady_clock::now();
  const auto reply = request(connection, {{"cmd", "X"}}, 300ms);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().detail(), "Discord hat nicht geantwortet.");
  // Lies between the 300 ms deadline and the 20 s of pings, so a slow machine passes but a
  // deadline moved by pings does not.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // More than two means the request and at least two pongs, so the wait went on after the first
  // ping was answered.
  EXPECT_GT(fake.received().size(), 2u) << "the pings went on while the request waited";
}

// A read given up half-way leaves the rest of its frame in the stream:
// reading on would take it for a frame of its own.
TEST_F(Rpc, AConnectionThatTimedOutIsSpent) {
  auto& fake = start_client();
  // No frames at all: the request can only end by its time limit.
  fake.set_handler([](const json&) { return std::vector<DiscordFrame>{}; });
  auto connection = connected();
  const auto reply = request(connection, {{"cmd", "X"}}, 100ms);
  ASSERT_FALSE(reply);
  // From here the fake would answer properly, so the second failure can only come from the state
  // of the connection.
  fake.set_handler(
      [](const json& request) { return std::vector<DiscordFrame>{FakeDiscordClient::reply(request, {})}; });
  const auto again = request(connection, {{"cmd", "Y"}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().detail(), "Discord hat nicht geantwortet.");
}

TEST_F(Rpc, ErrorAndCloseReplies) {
  struct Case {
    const char* name;
    // Goes into the reply as "data" unless it is null.
    json data;  // null: no "data"
    std::string text;
  };
  // Code 4006 asks for a new login instead of showing the number. A code that is not a whole
  // number, such as 4005.5, is left out of the text rather than rounded.
  const Case cases[] = {
      {"login needed",
       {{"code", 4006}, {"message", "Not authenticated"}},
       "Discord verlangt eine Anmeldung (Not authenticated). Die Freigabe in Discord muss erneut erteilt werden."},
      {"other code", {{"code", 4005}, {"message", "Invalid"}}, "Discord meldet Fehler 4005: Invalid"},
      {"fractional code", {{"code", 4005.5}, {"message", "Halb"}}, "Discord meldet einen Fehler: Halb"},
      {"no message", {{"code", 1}}, "Discord meldet Fehler 1: ohne Angabe"},
      {"no data", nullptr, "Discord meldet einen Fehler: ohne Angabe"},
  };
  for (const auto& c : cases) {
    // These replies go straight into the text function, without a connection.
    json reply = {{"evt", "ERROR"}, {"nonce", "1"}};
    if (!c.data.is_null()) reply["data"] = c.data;
    EXPECT_EQ(rpc_error_text(reply), c.text) << c.name;
  }
  auto& fake = start_client();
  fake.set_handler([](const json& request) {
    return std::vector<DiscordFrame>{FakeDiscordClient::error_reply(request, 4005, "Invalid")};
  });
  auto connection = connected();
  auto failed = request(connection, {{"cmd", "X"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().detail(), "Discord meldet Fehler 4005: Invalid");
  // The same connection is used again: an error reply ends only its request, so the next one still
  // gets as far as reading the close frame. The text says "beendet" here, where a close during the
  // handshake says "abgewiesen".
  fake.set_handler([](const json&) { return std::vector<DiscordFrame>{DiscordFrame{2, ""}}; });
  failed = request(connection, {{"cmd", "X"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().detail(), "Discord hat die Verbindung beendet: ohne Angabe");
}

TEST_F(Rpc, TheLongestBodyIsReadAndOneByteMoreIsRefusedUnread) {
  auto& fake = start_client();
  // The two quotes count towards the body, so kMaxFrameBody - 2 letters fill it exactly: 1048574 +
  // 2 = 1048576 bytes.
  const std::string longest = "\"" + std::string(kMaxFrameBody - 2, 'a') + "\"";
  // Both frames answer a single request. The added space keeps the second body valid JSON at
  // 1048577 bytes, so its length is the only ground for refusing it.
  fake.set_handler([&](const json&) { return std::vector<DiscordFrame>{{1, longest}, {1, longest + " "}}; });
  auto connection = connected();
  (void)run(write_frame(connection, RpcOpcode::frame, json{{"cmd", "X"}}));
  // Reads frames directly, because these bodies are plain strings without a nonce and a request
  // would skip them while waiting for its reply.
  const auto read = run(read_frame(connection, 2s));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->payload.get<std::string>().size(), kMaxFrameBody - 2);
  const auto refused = run(read_frame(connection, 2s));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail(), "Discord kündigte 1048577 Bytes an — das ist unplausibel.");
  // The unread body would otherwise be taken for the next frames.
  const auto after = run(read_frame(connection, 2s));
  ASSERT_FALSE(after);
  // The refusal is kept and repeated, instead of a new reading of whatever comes next in the
  // stream.
  EXPECT_EQ(after.error().detail(), refused.error().detail());
}

TEST_F(Rpc, AConnectionEndingMidFrameIsAnEarlyEof) {
  auto& fake = start_client();
  fake.set_handler([&](const json&) {
    // Cuts the connection while the request is being handled, so its reply never comes.
    fake.drop_connections();
    return std::vector<DiscordFrame>{};
  });
  auto connection = connected();
  const auto reply = request(connection, {{"cmd", "X"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().detail(), "Verbindung zu Discord gestört: early eof");
  // The connection is spent: a later request fails the same way at once,
  // never waiting out its time limit for an answer that cannot come.
  const auto started = std::chrono::steady_clock::now();
  const auto again = request(connection, {{"cmd", "X"}}, 30s);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().detail(), "Verbindung zu Discord gestört: early eof");
  // Well below the 30 s limit of the second request, so waiting that limit out would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(Rpc, VoiceStateAndLogin) {
  auto& fake = start_client();
  auto connection = connected();
  struct Case {
    json data;
    std::optional<VoiceState> state;  // none: fails
  };
  // "mute" must be a boolean, or the call fails. "deaf" is optional: if it is missing or of
  // another type, as with "ja", it counts as false.
  const Case cases[] = {
      {{{"mute", true}}, VoiceState{true, false}},
      {{{"mute", false}, {"deaf", true}}, VoiceState{false, true}},
      {{{"mute", false}, {"deaf", "ja"}}, VoiceState{false, false}},
      {{{"mute", "ja"}}, std::nullopt},
      {json::array(), std::nullopt},
  };
  for (const auto& c : cases) {
    // All the cases share one connection, so a reply without a usable state must not spend it.
    fake.set_handler([&](const json& request) { return std::vector{FakeDiscordClient::reply(request, c.data)}; });
    const auto state = run(get_voice_settings(connection));
    if (!c.state) {
      ASSERT_FALSE(state) << c.data.dump();
      EXPECT_EQ(state.error().detail(), "Discord hat den Stummschaltzustand nicht geliefert.");
      continue;
    }
    ASSERT_TRUE(state) << c.data.dump();
    EXPECT_EQ(state->mute, c.state->mute) << c.data.dump();
    EXPECT_EQ(state->deaf, c.state->deaf) << c.data.dump();
  }
  // An empty object is enough for the login to succeed; with no account name in it, the log shows
  // "?" instead.
  fake.set_handler([](const json& request) { return std::vector{FakeDiscordClient::reply(request, json::object())}; });
  ASSERT_FALSE(connection.authenticated());
  ASSERT_TRUE(run(authenticate(connection, "geheim")));
  EXPECT_TRUE(connection.authenticated());
  const auto login = logs.with_message("Bei Discord angemeldet", kDiscordRpcLogTarget);
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0].field("konto")->value, "?");
  EXPECT_EQ(logs.text().find("geheim"), std::string::npos) << "the token is never logged";
  const auto last = fake.requests().back();
  // The nonce is taken from the request itself, since its number depends on how many cases ran
  // before on this connection.
  EXPECT_EQ(last.dump(), R"({"args":{"access_token":"geheim"},"cmd":"AUTHENTICATE","nonce":")" +
                             last["nonce"].get<std::string>() + "\"}");
}

TEST_F(Rpc, TheApprovalCodeMustBeAText) {
  auto& fake = start_client();
  auto connection = connected();
  // No handler is set yet, so this is the fake's built-in answer.
  ASSERT_EQ(run(authorize(connection, "4711")).value(), "fake-code");
  EXPECT_EQ(fake.requests().back()["args"],
            json({{"client_id", "4711"}, {"scopes", json::array({"rpc", "rpc.voice.write"})}}));
  // A number in place of the code is refused, not turned into the text "5".
  fake.set_handler([](const json& request) { return std::vector{FakeDiscordClient::reply(request, {{"code", 5}})}; });
  const auto code = run(authorize(connection, "4711"));
  ASSERT_FALSE(code);
  EXPECT_EQ(code.error().detail(), "Discord hat keinen Autorisierungscode geliefert.");
}

}  // namespace
}  // namespace zarvo::discord
