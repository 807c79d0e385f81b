/*
 * Checks what a channel promises to senders on any thread and to a receiving coroutine: order,
 * closing, waking up, and no value lost in a race. The channel object is a handle, so tests pass
 * copies to coroutines and go on sending through their own. The receiving side runs on the
 * fixture's runtime while the test thread waits for its result.
 */
#include "base/runtime/unbounded_channel.hpp"

#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <map>
#include <thread>
#include <vector>

#include "base/runtime/cancel_wait.hpp"
#include "base/runtime/runtime.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::runtime {
namespace {

using namespace asio::experimental::awaitable_operators;
using zarvo::testing::run_task;

class UnboundedChannelTest : public zarvo::testing::RuntimeFixture {
 protected:
  UnboundedChannel<int> channel;
};

// Takes the handle by value, so that the coroutine owns one while suspended. It ends at the first
// empty result, which needs a close(); values queued before that still arrive.
asio::awaitable<std::vector<int>> receive_all(UnboundedChannel<int> channel) {
  std::vector<int> received;
  while (auto value = co_await channel.receive()) received.push_back(*value);
  co_return received;
}

TEST_F(UnboundedChannelTest, ClosedChannelIsDrainedBeforeItEnds) {
  EXPECT_TRUE(channel.send(1));
  EXPECT_TRUE(channel.send(2));
  channel.close();
  EXPECT_FALSE(channel.send(3));
  EXPECT_EQ(run_task(runtime, receive_all(channel)), (std::vector<int>{1, 2}));
  EXPECT_EQ(channel.try_receive(), std::nullopt);
}

TEST_F(UnboundedChannelTest, WaitingReceiverWakesForASendFromAPlainThread) {
  auto received = asio::co_spawn(asio::make_strand(runtime.context()), channel.receive(), asio::use_future);
  std::thread sender([&] { channel.send(9); });
  sender.join();
  EXPECT_EQ(received.get(), 9);
}

TEST_F(UnboundedChannelTest, SendsFromManyThreadsAllArriveInEachSendersOrder) {
  constexpr int kSenders = 4;
  constexpr int kPerSender = 5000;
  auto received = asio::co_spawn(asio::make_strand(runtime.context()), receive_all(channel), asio::use_future);
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    // s is copied because the loop changes it while the threads run.
    senders.emplace_back([this, s] {
      for (int i = 0; i < kPerSender; ++i) channel.send(s * kPerSender + i);
    });
  }
  for (auto& sender : senders) sender.join();
  // Only after the joins, so that no send is refused; without it receive_all would never end.
  channel.close();

  const auto values = received.get();
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kSenders * kPerSender));
  std::map<int, int> last_per_sender;
  for (int value : values) {
    // The value carries its sender: the third value of sender 2 is 2 * 5000 + 2 = 10002, and 10002
    // / 5000 is 2 again.
    const int sender = value / kPerSender;
    if (last_per_sender.contains(sender)) {
      EXPECT_LT(last_per_sender[sender], value);
    }
    last_per_sender[sender] = value;
  }
}

TEST_F(UnboundedChannelTest, ReceiveThatLosesARaceLeavesTheNextValueInPlace) {
  CancelToken fired;
  fired.cancel();
  auto race = [&]() -> asio::awaitable<std::size_t> {
    // The channel is empty and the token has already fired, so index 1 wins. If the cancelled
    // receive stayed registered, it could swallow the 4 sent below.
    auto outcome = co_await (channel.receive() || wait_cancelled(fired));
    co_return outcome.index();
  };
  EXPECT_EQ(run_task(runtime, race()), 1u);
  channel.send(4);
  EXPECT_EQ(run_task(runtime, channel.receive()), 4);
}

TEST_F(UnboundedChannelTest, QueuedValueWinsTheRace) {
  channel.send(6);
  auto race = [&]() -> asio::awaitable<int> {
    auto outcome = co_await (channel.receive() || sleep_for(std::chrono::hours(1)));
    // The hour is never waited out: -2 would mean that the timer won, -1 that the channel had
    // ended.
    co_return outcome.index() == 0 ? std::get<0>(outcome).value_or(-1) : -2;
  };
  EXPECT_EQ(run_task(runtime, race()), 6);
}

TEST_F(UnboundedChannelTest, CopiesShareOneChannel) {
  const auto sender = channel;
  sender.send(1);
  sender.close();
  EXPECT_TRUE(channel.is_closed());
  EXPECT_EQ(channel.try_receive(), 1);
}

}  // namespace
}  // namespace zarvo::runtime
