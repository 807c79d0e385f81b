/*
 * Checks a published value whose receivers each remember which version they saw last. A wait ends
 * at once if an unseen version exists, otherwise at the next publish or when the sender goes away.
 * The tests publish from the test thread or a plain thread, while await_change runs the waiting
 * side on the runtime and hands back what it read.
 */
#include "base/runtime/watch.hpp"

#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <future>
#include <optional>
#include <string>
#include <thread>

#include "base/runtime/cancel_wait.hpp"
#include "base/runtime/runtime.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::runtime {
namespace {

using namespace asio::experimental::awaitable_operators;
using zarvo::testing::run_task;
using zarvo::testing::wait_until;

class WatchTest : public zarvo::testing::RuntimeFixture {
 protected:
  // Starts waiting for a change on the runtime; the result is the value
  // read after the wake-up, or none when the sender went away.
  std::future<std::optional<std::string>> await_change(Watch<std::string>::Receiver& receiver) {
    // Holds the receiver by reference only, so the caller must keep it alive and in place until
    // the future is ready.
    return asio::co_spawn(
        asio::make_strand(runtime.context()),
        [&receiver]() -> asio::awaitable<std::optional<std::string>> {
          const bool changed = co_await receiver.changed();
          co_return changed ? std::optional(receiver.value()) : std::nullopt;
        },
        asio::use_future);
  }

  // Sits in an optional so that a test can end the sender with reset() while receivers live on.
  std::optional<Watch<std::string>> watch{std::in_place, "idle"};
};

TEST_F(WatchTest, NewReceiverHasSeenTheCurrentVersion) {
  watch->publish("recording");
  auto receiver = watch->subscribe();
  EXPECT_FALSE(receiver.has_changed());
  EXPECT_EQ(receiver.value(), "recording");
}

// Without a receiver the value is still stored, so a later subscriber does
// not start from a stale state.
TEST_F(WatchTest, ValuePublishedWithoutReceiversIsKept) {
  ASSERT_EQ(watch->receiver_count(), 0u);
  watch->publish("error");
  EXPECT_EQ(watch->value(), "error");
  // The start value is version 0 and each publish adds one, with or without receivers.
  EXPECT_EQ(watch->version(), 1u);
  EXPECT_EQ(watch->subscribe().value(), "error");
}

TEST_F(WatchTest, ThreeQuickPublicationsWakeOnceWithTheLastValue) {
  auto receiver = watch->subscribe();
  watch->publish("recording");
  watch->publish("processing");
  watch->publish("inserting");
  EXPECT_EQ(await_change(receiver).get(), "inserting");
  // The single wake-up marked the newest version as seen, so the two skipped ones cause no further
  // wake-ups.
  EXPECT_FALSE(receiver.has_changed());
}

TEST_F(WatchTest, PublishingTheSameValueStillWakesTheReceiver) {
  auto receiver = watch->subscribe();
  auto woken = await_change(receiver);
  // The wait may begin before or after this line; the result is the same, because the subscription
  // came first. The version decides here, not a comparison of the values.
  watch->publish("idle");
  EXPECT_EQ(woken.get(), "idle");
  EXPECT_EQ(watch->version(), 1u);
}

TEST_F(WatchTest, EveryReceiverIsWokenByAPublishFromAPlainThread) {
  auto first = watch->subscribe();
  auto second = watch->subscribe();
  auto first_woken = await_change(first);
  auto second_woken = await_change(second);
  std::thread([&] { watch->publish("processing"); }).join();
  EXPECT_EQ(first_woken.get(), "processing");
  EXPECT_EQ(second_woken.get(), "processing");
}

TEST_F(WatchTest, SenderGoneEndsTheWaitButAnUnseenChangeComesFirst) {
  auto receiver = watch->subscribe();
  watch->publish("error");
  watch.reset();
  // The sender is gone already, yet the unseen version is delivered first; only the second wait
  // reports the end.
  EXPECT_EQ(await_change(receiver).get(), "error");
  EXPECT_EQ(await_change(receiver).get(), std::nullopt);
}

TEST_F(WatchTest, WaitingReceiverLearnsThatTheSenderIsGone) {
  auto receiver = watch->subscribe();
  auto woken = await_change(receiver);
  watch.reset();
  EXPECT_EQ(woken.get(), std::nullopt);
}

TEST_F(WatchTest, ReceiverCountFollowsSubscriptions) {
  {
    auto first = watch->subscribe();
    auto second = watch->subscribe();
    EXPECT_EQ(watch->receiver_count(), 2u);
    // The subscription goes over to moved: the count stays at 2, and the emptied first must not
    // lower it once more at the end of the scope.
    auto moved = std::move(first);
    EXPECT_EQ(watch->receiver_count(), 2u);
  }
  EXPECT_EQ(watch->receiver_count(), 0u);
}

TEST_F(WatchTest, ChangedThatLosesARaceMarksNothingSeen) {
  auto receiver = watch->subscribe();
  CancelToken fired;
  fired.cancel();
  auto race = [&]() -> asio::awaitable<std::size_t> {
    auto outcome = co_await (receiver.changed() || wait_cancelled(fired));
    co_return outcome.index();
  };
  EXPECT_EQ(run_task(runtime, race()), 1u);
  watch->publish("recording");
  // Had the cancelled wait counted as a look at the value, this publish could be missed; it must
  // still be new to the receiver.
  EXPECT_TRUE(receiver.has_changed());
  EXPECT_EQ(await_change(receiver).get(), "recording");
}

}  // namespace
}  // namespace zarvo::runtime
