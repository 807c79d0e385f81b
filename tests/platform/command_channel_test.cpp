// The path of a page call through the gate to the handler, on the fake
// desktop that shares it with the real one.

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace zarvo::platform {
namespace {

// The handler set up here covers the ways a call can end: answered at once, kept for later,
// dropped unanswered, or declined. Each call is also noted in handled, so a test can tell whether
// it got past the gate.
class CommandChannelTest : public ::testing::Test {
 protected:
  CommandChannelTest() : desktop(lib::app_config().windows, lib::window_permissions()) {
    desktop.set_command_handler([this](CommandCall& call) {
      handled.push_back(call.window + " " + call.command + " " + call.args_json);
      if (call.command == "get_session_state") {
        call.reply.ok("\"idle\"");
      } else if (call.command == "check_update") {
        // The reply is moved out of the call, so it outlives the handler and can be answered
        // later.
        later.emplace(std::move(call.reply));
      } else if (call.command == "hide_window") {
        // Destroyed at the end of this branch without an answer, which makes the reply send an
        // error by itself.
        Reply dropped = std::move(call.reply);
      } else {
        // Returning false leaves the answer to the framework, which reports the command as not
        // found.
        return false;
      }
      return true;
    });
  }

  FakeReply only_reply() const {
    const auto replies = desktop.replies();
    EXPECT_EQ(replies.size(), 1u);
    // The size check above does not stop the test, so an empty list must not reach front().
    return replies.empty() ? FakeReply{} : replies.front();
  }

  FakeDesktop desktop;
  std::vector<std::string> handled;
  // Declared after the desktop and so destroyed before it: a reply still held here can deliver its
  // error while the desktop exists.
  std::optional<Reply> later;
};

TEST_F(CommandChannelTest, HandlerAnswersWithTheCallersWindowAndArguments) {
  desktop.call("voicebar", "get_session_state", R"({"x":1})");
  EXPECT_EQ(handled, std::vector<std::string>{R"(voicebar get_session_state {"x":1})"});
  EXPECT_EQ(only_reply().kind, ReplyKind::ok);
  EXPECT_EQ(only_reply().json, "\"idle\"");
}

TEST_F(CommandChannelTest, FrameworkAnswersUnknownAndRefusedCallsWithAPlainText) {
  struct Case {
    const char* command;
    PageOrigin origin;
    const char* reply;
    bool reaches_handler;
  };
  // Only the first command gets as far as the handler, which declines it because of the capital
  // letter. The plugin calls and the remote page are turned away at the gate, even though
  // get_session_state is a valid command for a local page.
  const Case cases[] = {
      {"Get_session_state", PageOrigin::local, R"("Command Get_session_state not found")", true},
      {"plugin:window|set_size", PageOrigin::local, R"("Command plugin:window|set_size not allowed by ACL")", false},
      {"plugin:menu|new", PageOrigin::local, R"("Command plugin:menu|new not found")", false},
      {"get_session_state", PageOrigin::remote, R"("Command get_session_state not allowed by ACL")", false},
  };
  for (const auto& c : cases) {
    // Each case gets its own desktop, so that exactly one reply can be expected.
    FakeDesktop fresh(lib::app_config().windows, lib::window_permissions());
    bool reached = false;
    fresh.set_command_handler([&](CommandCall&) {
      reached = true;
      return false;
    });
    fresh.call("main", c.command, "{}", c.origin);
    const auto replies = fresh.replies();
    ASSERT_EQ(replies.size(), 1u) << c.command;
    EXPECT_EQ(replies[0].kind, ReplyKind::err) << c.command;
    EXPECT_EQ(replies[0].json, c.reply) << c.command;
    EXPECT_EQ(reached, c.reaches_handler) << c.command;
  }
}

TEST_F(CommandChannelTest, FrameworkServesTitleBarActionsItself) {
  desktop.call("main", "plugin:window|minimize");
  desktop.call("bearbeiten", "plugin:event|listen", R"({"event":"bearbeiten_geoeffnet"})");
  EXPECT_EQ(desktop.framework_calls(),
            (std::vector<std::string>{"plugin:window|minimize main", "plugin:event|listen bearbeiten"}));
  // Window and event calls are answered with null without the application's handler seeing them.
  EXPECT_TRUE(handled.empty());
  for (const auto& reply : desktop.replies()) EXPECT_EQ(reply.json, "null");
}

TEST_F(CommandChannelTest, ALaterAnswerMayComeFromAnotherThread) {
  desktop.call("main", "check_update");
  // The handler has already returned true here, so handling a call does not imply an answer.
  EXPECT_TRUE(desktop.replies().empty());
  // Joining at once makes sure the answer has been delivered before it is checked.
  std::thread([reply = std::move(*later)]() mutable { reply.ok(R"({"available":false})"); }).join();
  EXPECT_EQ(only_reply().json, R"({"available":false})");
}

TEST_F(CommandChannelTest, ACallDroppedUnansweredGetsAnInternalError) {
  desktop.call("main", "hide_window");
  EXPECT_EQ(only_reply().kind, ReplyKind::err);
  EXPECT_NE(only_reply().json.find(R"("kind":"internal")"), std::string::npos) << only_reply().json;
}

TEST(Reply, OnlyTheFirstAnswerCounts) {
  std::vector<std::string> delivered;
  {
    Reply reply([&](ReplyKind, std::string json) { delivered.push_back(std::move(json)); });
    reply.ok("1");
    reply.err("2");
    // The fact that an answer was given moves along with the reply, so "3" is discarded just like
    // "2".
    Reply moved = std::move(reply);
    moved.ok("3");
  }
  // Checked after the block, when both objects are destroyed: neither the answered reply nor the
  // moved-from one adds an error.
  EXPECT_EQ(delivered, std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace zarvo::platform
