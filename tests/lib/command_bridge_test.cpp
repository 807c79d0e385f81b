/*
 * Sends calls from a fake desktop's windows through the command handler into the dispatcher and
 * checks the replies that come back to the desktop. A synchronous command has replied by the time
 * call returns, while an asynchronous one replies from the runtime and has to be waited for. Names
 * without a handler are answered with an error text as well.
 */
#include "lib/command_bridge.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

class CommandBridge : public testing::RuntimeFixture {
 protected:
  // The handler refers to the dispatcher. The desktop is declared after it and so is destroyed
  // first, which keeps the handler from outliving what it calls.
  CommandBridge() { desktop.set_command_handler(dispatcher_command_handler(dispatcher)); }

  platform::FakeReply only_reply() {
    const auto replies = desktop.replies();
    EXPECT_EQ(replies.size(), 1U);
    // EXPECT_EQ does not stop the function, so the empty case needs its own return before front()
    // is called.
    return replies.empty() ? platform::FakeReply{} : replies.front();
  }

  ManagedStates states;
  Dispatcher dispatcher{runtime, states};
  platform::FakeDesktop desktop{app_config().windows, window_permissions()};
};

TEST_F(CommandBridge, ASynchronousCommandIsAnsweredOnceWithItsValue) {
  ASSERT_TRUE(dispatcher.register_sync("get_app_info", [](const CommandArgs&) -> Result<CommandReply> {
    return CommandReply("{\"name\":\"Zarvo Dedev\"}");
  }));
  desktop.call("voicebar", "get_app_info");
  const auto reply = only_reply();
  EXPECT_EQ(reply.kind, platform::ReplyKind::ok);
  EXPECT_EQ(reply.json, "{\"name\":\"Zarvo Dedev\"}");
}

TEST_F(CommandBridge, AnAsynchronousAnswerFromTheRuntimeArrivesOnce) {
  ASSERT_TRUE(dispatcher.register_async("check_update", [](CommandArgs) -> asio::awaitable<Result<CommandReply>> {
    co_return fail(AppError(ErrorKind::update_unreachable));
  }));
  desktop.call("main", "check_update");
  // The wait is fatal on failure, so only_reply() does not run before there is a reply to look at.
  ASSERT_TRUE(testing::wait_until([&] { return !desktop.replies().empty(); }));
  const auto reply = only_reply();
  EXPECT_EQ(reply.kind, platform::ReplyKind::err);
  EXPECT_NE(reply.json.find("\"kind\":\"update_unreachable\""), std::string::npos) << reply.json;
}

TEST_F(CommandBridge, NamesWithoutAHandlerGetTheNotFoundText) {
  desktop.call("main", "get_hardware");  // a command whose subsystem has not registered
  desktop.call("main", "no_such_command");
  const auto replies = desktop.replies();
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_EQ(replies[0].kind, platform::ReplyKind::err);
  // The text is sent as a JSON string, so the quotation marks belong to it. A command known to the
  // table and an invented name read the same to the page.
  EXPECT_EQ(replies[0].json, "\"Command get_hardware not found\"");
  EXPECT_EQ(replies[1].kind, platform::ReplyKind::err);
  EXPECT_EQ(replies[1].json, "\"Command no_such_command not found\"");
}

}  // namespace
}  // namespace zarvo::lib
