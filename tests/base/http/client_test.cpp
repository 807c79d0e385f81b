// The client against local fake servers: what goes on the wire, limits,
// cancellation, redirects and TLS.

#include "base/http/client.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/http/file_sink.hpp"
#include "support/fake_http_server.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificates.hpp"
#include "support/unreachable_ports.hpp"

namespace zarvo::http {
namespace {

using namespace std::chrono_literals;
using testing::DownloadContent;
using testing::DownloadMode;
using testing::FakeHttpServer;
using testing::FakeRequest;
using testing::FakeResponse;

// Options for a client that accepts the test servers' own certificate authority. The redirect
// limit of 10 applies where a test does not care about it.
ClientOptions trusting(const testing::TestCertificates& certificates, long max_redirects = 10) {
  ClientOptions options;
  options.ca_file = certificates.ca_file();
  options.max_redirects = max_redirects;
  return options;
}

TEST(ClientSend, SendsMethodHeadersBodyAndUserAgentAndReturnsTheWholeAnswer) {
  FakeHttpServer server;
  server.on("POST", "/v1/chat", FakeResponse{201, R"({"ok":true})", "application/json", {{"X-Reply", "yes"}}});
  ClientOptions options;
  // Without this option no User-Agent header is sent at all, as the next test shows.
  options.user_agent = "Zarvo Dedev/0.1.6";
  const Client client(options);
  Request request(Method::post, server.url("/v1/chat?key=1"));
  request.with_json(R"({"text":"Hallo"})").with_header("Authorization", "Bearer geheim");

  const auto response = client.send(request);
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  // The server sent the name as "X-Reply". Finding it in lower case shows that the lookup ignores
  // case, as HTTP demands.
  EXPECT_EQ(response->header("x-reply"), "yes");
  const auto received = server.requests().at(0);
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.path, "/v1/chat");
  // The path is the target without its query, so the query has to arrive here unchanged.
  EXPECT_EQ(received.target, "/v1/chat?key=1");
  EXPECT_EQ(received.body, R"({"text":"Hallo"})");
  EXPECT_EQ(received.header("Content-Type"), "application/json");
  EXPECT_EQ(received.header("Authorization"), "Bearer geheim");
  EXPECT_EQ(received.header("User-Agent"), "Zarvo Dedev/0.1.6");
  // With an Expect header the client would ask for permission before sending the body and could
  // lose time waiting for the reply.
  EXPECT_EQ(received.header("Expect"), std::nullopt);
}

TEST(ClientSend, MethodsAndBodiesAsLabelled) {
  FakeHttpServer server;
  const std::pair<std::string_view, std::string_view> fields[] = {{"code", "a b"},
                                                                  {"grant_type", "authorization_code"}};
  // The form helper sets both body and content type. The blank in "a b" must arrive as "+", the
  // encoding for forms.
  Request form(Method::post, server.url("/token"));
  form.with_form(fields);
  // A body assigned directly carries no label, and the client must not invent a content type for
  // it.
  Request raw(Method::put, server.url("/raw"));
  raw.body = "unlabelled";
  struct Case {
    Request request;
    std::string_view method;
    std::optional<std::string> content_type;
    std::string_view body;
  };
  const Case cases[] = {
      {form, "POST", "application/x-www-form-urlencoded", "code=a+b&grant_type=authorization_code"},
      {raw, "PUT", std::nullopt, "unlabelled"},
      {Request(Method::delete_, server.url("/v1/protokoll/1")), "DELETE", std::nullopt, ""},
      {Request(Method::patch, server.url("/p")), "PATCH", std::nullopt, ""},
  };
  const Client client;
  for (const auto& c : cases) {
    ASSERT_TRUE(client.send(c.request)) << c.method;
    // The requests go out one after another, so the last one recorded belongs to this case.
    const auto received = server.requests().back();
    EXPECT_EQ(received.method, c.method);
    EXPECT_EQ(received.header("Content-Type"), c.content_type) << c.method;
    EXPECT_EQ(received.body, c.body);
    EXPECT_EQ(received.header("User-Agent"), std::nullopt);
  }
}

// Only a failed exchange is an error. A 503 comes back as a normal response whose status and body
// the caller has to inspect.
TEST(ClientSend, AnErrorStatusIsAnAnswerNotAFailure) {
  FakeHttpServer server;
  server.on("GET", "/busy", FakeResponse::json(R"({"error":{"message":"later"}})", 503));
  const auto response = Client().send({Method::get, server.url("/busy")});
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 503);
  EXPECT_EQ(response->body, R"({"error":{"message":"later"}})");
}

TEST(ClientSend, AHeaderThatWouldBreakTheLineIsRefusedBeforeSending) {
  FakeHttpServer server;
  // The first value would end its line and smuggle in a second header; the second has a blank in
  // its name, which HTTP forbids.
  for (const Header& header : {Header{"Authorization", "Bearer x\r\nX-Evil: 1"}, Header{"Bad Name", "v"}}) {
    Request request(Method::get, server.url("/"));
    request.headers.push_back(header);
    const auto response = Client().send(request);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().error_class, ErrorClass::other);
  }
  // Counted over both headers: the refusal has to happen before anything reaches the server.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(ClientSend, OneClientReusesItsConnectionAndServesSeveralThreads) {
  FakeHttpServer server;
  server.on("GET", "/ping", FakeResponse{200, "pong", "text/plain", {}});
  const Client client;
  ASSERT_TRUE(client.send({Method::get, server.url("/ping")}));
  ASSERT_TRUE(client.send({Method::get, server.url("/ping")}));
  // The second request must travel over the connection left open by the first.
  EXPECT_EQ(server.connection_count(), 1u);

  // All threads share the one const client, so sending has to work from several threads at once.
  std::vector<std::future<bool>> runs;
  for (int thread = 0; thread < 4; ++thread) {
    runs.push_back(std::async(std::launch::async, [&] {
      bool all = true;
      for (int i = 0; i < 5; ++i) {
        const auto response = client.send({Method::get, server.url("/ping")});
        // Results are gathered in a flag and checked on the main thread, so each worker finishes
        // its five requests even after a failure.
        all = all && response && response->body == "pong";
      }
      return all;
    }));
  }
  for (auto& run : runs) EXPECT_TRUE(run.get());
  // Two requests from the start plus four threads with five each: 2 + 20 = 22.
  EXPECT_EQ(server.request_count(), 22u);
}

// Cancels the token from another thread once `ready` says the transfer is
// under way.
template <class Ready>
std::jthread cancel_when(CancelToken token, Ready ready) {
  // The thread holds its own copy of the token, so copies have to share one state. The returned
  // thread joins when it is destroyed, so whatever the callable refers to must be declared before
  // it.
  return std::jthread([token, ready] {
    if (ready()) token.cancel();
  });
}

TEST(ClientCancel, AFiredTokenSendsNothing) {
  FakeHttpServer server;
  CancelToken token;
  // Fired before the call, so the client has to look at the token before it connects.
  token.cancel();
  const auto response = Client().send({Method::get, server.url("/")}, token);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().error_class, ErrorClass::cancelled);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(ClientCancel, EndsAWaitForTheAnswer) {
  FakeHttpServer server;
  server.set_hold_limit(30s);  // only the cancel can end the wait in time
  FakeResponse held{200, "late", "text/plain", {}};
  held.held = true;
  server.on("GET", "/slow", held);
  CancelToken token;
  // Cancelling waits until the server has the request. Fired earlier, it would test the case above
  // instead of a wait for the answer.
  const auto canceller = cancel_when(token, [&] { return server.wait_for_requests(1); });
  const auto response = Client().send({Method::get, server.url("/slow")}, token);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().error_class, ErrorClass::cancelled);
}

TEST(ClientCancel, EndsAStalledDownloadAndKeepsTheBytesWritten) {
  FakeHttpServer server;
  server.set_hold_limit(30s);
  const auto content = DownloadContent::pattern(1000);
  // The server sends 300 of the 1000 bytes and then goes silent with the connection open.
  server.serve_download("/model.bin", content, DownloadMode::stall, 300);
  testing::TempDir folder;
  std::promise<void> first_bytes;
  FileSink sink(folder.path() / "model.bin.part", 0, [&](std::uint64_t bytes) {
    // The callback gets the running total, so this fires when the last byte before the stall has
    // arrived, in however many pieces. A promise can be set only once, hence the exact comparison.
    if (bytes == 300) first_bytes.set_value();
  });
  CancelToken token;
  // Should the bytes not come within ten seconds, the token stays unfired and the test fails on
  // the error class.
  const auto canceller =
      cancel_when(token, [&] { return first_bytes.get_future().wait_for(10s) == std::future_status::ready; });
  const auto head = Client().stream({Method::get, server.url("/model.bin")}, sink, token);
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().error_class, ErrorClass::cancelled);
  // The sink has to be finished before the file is read, after a cancelled transfer as well, so
  // that the bytes received so far are in it.
  ASSERT_TRUE(sink.finish());
  EXPECT_EQ(testing::read_file(folder.path() / "model.bin.part"), content.bytes(0, 300));
}

TEST(ClientLimits, EachTimeOutAndAFailedConnectionHaveTheirClass) {
  FakeHttpServer server;
  FakeResponse held{200, "late", "text/plain", {}};
  held.held = true;
  server.on("GET", "/slow", held);
  server.serve_download("/stall", DownloadContent::pattern(1000), DownloadMode::stall);
  // A port where connecting gets no reply, unlike the closed one, which refuses at once. That is
  // why the first ends as a timeout and the second as a missing connection.
  const testing::UnansweredPort unanswered;
  const auto unanswered_url = "http://127.0.0.1:" + std::to_string(unanswered.port()) + "/";
  const auto closed_url = "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/";

  Request whole_exchange(Method::get, server.url("/slow"));
  // The answer is held back, so only this limit on the complete exchange can end the request.
  whole_exchange.timeout = 300ms;
  Request low_speed(Method::get, server.url("/stall"));
  // This request has no limit on its total time. It fails because the server stops sending partway
  // through the body.
  low_speed.low_speed = LowSpeedLimit{1000, 1s};
  struct Case {
    std::string_view name;
    Request request;
    ErrorClass error;
  };
  const Case cases[] = {
      {"whole exchange", whole_exchange, ErrorClass::timeout},
      {"low speed", low_speed, ErrorClass::timeout},
      {"connect", {Method::get, unanswered_url}, ErrorClass::timeout},
      {"closed port", {Method::get, closed_url}, ErrorClass::no_connection},
  };
  ClientOptions options;
  // Meant for the unanswered port. The other cases reach a local server or are refused at once,
  // well within this time.
  options.connect_timeout = 300ms;
  const Client client(options);
  for (const auto& c : cases) {
    const auto response = client.send(c.request);
    ASSERT_FALSE(response) << c.name;
    EXPECT_EQ(response.error().error_class, c.error) << c.name << ": " << response.error().text;
  }
}

class ClientTls : public ::testing::Test {
 protected:
  // Declared first because the TLS server and the client below are built from it, and members are
  // initialised in the order of their declaration.
  testing::TestCertificates certificates;
  FakeHttpServer tls{certificates};
  FakeHttpServer plain;
  Client trusting_client{trusting(certificates)};
};

TEST_F(ClientTls, TrustsTheGivenAuthorityAndNoOtherServer) {
  tls.on("GET", "/", FakeResponse{200, "secure", "text/plain", {}});
  const auto trusted = trusting_client.send({Method::get, tls.url("/")});
  ASSERT_TRUE(trusted) << trusted.error().text;
  EXPECT_EQ(trusted->body, "secure");

  // A client without the test authority must reject the server's certificate. This counts as a
  // general error and not as a missing connection.
  const auto refused = Client().send({Method::get, tls.url("/")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().error_class, ErrorClass::other);
  // Only the trusted request arrived. The refused one ended in the handshake, before any HTTP was
  // sent.
  EXPECT_EQ(tls.request_count(), 1u);
}

TEST_F(ClientTls, RedirectsAreFollowedToHttpsOnlyAndUpToTheLimit) {
  for (int hop = 1; hop <= 3; ++hop) {
    // Each hop points to the one below it, so starting at hop N takes exactly N redirects to
    // arrive.
    tls.on("GET", "/hop/" + std::to_string(hop), FakeResponse::redirect(tls.url("/hop/" + std::to_string(hop - 1))));
  }
  tls.on("GET", "/hop/0", FakeResponse{200, "arrived", "text/plain", {}});
  tls.on("GET", "/down", FakeResponse::redirect(plain.url("/hop/0")));
  plain.on("GET", "/up", FakeResponse::redirect(tls.url("/hop/0")));
  plain.on("GET", "/sideways", FakeResponse::redirect(plain.url("/hop/0")));
  struct Case {
    std::string url;
    // A chain as long as the limit succeeds: hop 2 with limit 2 arrives, hop 3 fails. A limit of 0
    // does not fail but hands the 302 itself to the caller.
    long max_redirects;
    std::optional<int> status;  // none: the request fails
    std::string_view error_text;
  };
  // The target decides, not the start. Going from http up to https is allowed, while http to http
  // is refused just like a step down from https.
  constexpr std::string_view refused = "refused a redirect to an address that is not https";
  const Case cases[] = {
      {tls.url("/hop/2"), 2, 200, ""},
      {tls.url("/hop/3"), 2, std::nullopt, "Maximum (2) redirects followed"},
      {tls.url("/hop/1"), 0, 302, ""},
      {plain.url("/up"), 10, 200, ""},
      {tls.url("/down"), 10, std::nullopt, refused},
      {plain.url("/sideways"), 10, std::nullopt, refused},
  };
  for (const auto& c : cases) {
    const Client client(trusting(certificates, c.max_redirects));
    const auto response = client.send({Method::get, c.url});
    // Compared as a fatal check, so the branches below may rely on the case's status being set
    // when there is a response.
    ASSERT_EQ(response.has_value(), c.status.has_value()) << c.url;
    if (response) {
      EXPECT_EQ(response->status, c.status) << c.url;
      // "moved" is the body of the redirect itself, which is visible only when the redirect is not
      // followed.
      EXPECT_EQ(response->body, c.status == 200 ? "arrived" : "moved");
    } else {
      EXPECT_EQ(response.error().error_class, ErrorClass::other);
      EXPECT_EQ(response.error().text, c.error_text);
    }
  }
  // The downgrades never reached the plain server's target.
  for (const auto& request : plain.requests()) EXPECT_NE(request.path, "/hop/0");
}

}  // namespace
}  // namespace zarvo::http
