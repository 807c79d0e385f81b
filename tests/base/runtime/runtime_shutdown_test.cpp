#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "base/cancel_token.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "base/runtime/doorbell.hpp"
#include "base/runtime/runtime.hpp"
#include "base/runtime/unbounded_channel.hpp"
#include "base/runtime/watch.hpp"

namespace zarvo::runtime {
namespace {

using namespace asio::experimental::awaitable_operators;

// What a waiting task owns; the test sees through a weak reference whether
// it was freed.
using Held = std::shared_ptr<int>;

asio::awaitable<void> receive_once([[maybe_unused]] Held held, UnboundedChannel<int> channel) {
  (void)co_await channel.receive();
}

asio::awaitable<void> receive_or_sleep([[maybe_unused]] Held held, UnboundedChannel<int> channel) {
  auto received = channel.receive();
  auto slept = sleep_for(std::chrono::hours(1));
  (void)co_await (std::move(received) || std::move(slept));
}

asio::awaitable<void> wait_for_change([[maybe_unused]] Held held, std::shared_ptr<Watch<int>> watch) {
  auto changes = watch->subscribe();
  (void)co_await changes.changed();
}

asio::awaitable<void> wait_for_ring([[maybe_unused]] Held held, std::shared_ptr<Doorbell> doorbell) {
  co_await doorbell->wait();
}

asio::awaitable<void> wait_for_token([[maybe_unused]] Held held, CancelToken token) { co_await wait_cancelled(token); }

// Each task keeps what it waits on alive itself, as a process-long task
// does; the test keeps it as well, to wake the wait once the runtime is gone.
struct SuspendedWait {
  std::string name;
  // Spawns the task and returns how to wake its wait from outside.
  std::function<std::function<void()>(Runtime&, Held)> spawn;
  // Woken just before the runtime goes, so the result is on its way but
  // never delivered; else woken once the runtime is gone.
  bool woken_in_time = false;
};

void PrintTo(const SuspendedWait& wait, std::ostream* out) { *out << wait.name; }

const SuspendedWait kWaits[] = {
    {"ChannelReceive",
     [](Runtime& runtime, Held held) -> std::function<void()> {
       const UnboundedChannel<int> channel;
       runtime.spawn(receive_once(std::move(held), channel));
       return [channel] { channel.send(1); };
     }},
    {"ChannelReceiveRacingATimer",
     [](Runtime& runtime, Held held) -> std::function<void()> {
       const UnboundedChannel<int> channel;
       runtime.spawn(receive_or_sleep(std::move(held), channel));
       return [channel] { channel.send(1); };
     }},
    {"ChannelReceiveRacingATimerWokenInTime",
     [](Runtime& runtime, Held held) -> std::function<void()> {
       const UnboundedChannel<int> channel;
       runtime.spawn(receive_or_sleep(std::move(held), channel));
       return [channel] { channel.send(1); };
     },
     true},
    {"WatchChange",
     [](Runtime& runtime, Held held) -> std::function<void()> {
       auto watch = std::make_shared<Watch<int>>(0);
       runtime.spawn(wait_for_change(std::move(held), watch));
       return [watch] { watch->publish(1); };
     }},
    {"DoorbellRing",
     [](Runtime& runtime, Held held) -> std::function<void()> {
       auto doorbell = Doorbell::create();
       runtime.spawn(wait_for_ring(std::move(held), doorbell));
       return [doorbell] { doorbell->ring(); };
     }},
    {"CancelToken",
     [](Runtime& runtime, Held held) -> std::function<void()> {
       const CancelToken token;
       runtime.spawn(wait_for_token(std::move(held), token));
       return [token] { token.cancel(); };
     }},
};

class SuspendedAtShutdown : public ::testing::TestWithParam<SuspendedWait> {};

TEST_P(SuspendedAtShutdown, DestroyingTheRuntimeFreesTheTaskAndALaterWakeUpIsRefused) {
  const auto& wait = GetParam();
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> seen = held;
  std::function<void()> wake;
  {
    Runtime runtime(1, 1);
    wake = wait.spawn(runtime, std::move(held));
    // Runs the task on this thread until it waits.
    runtime.context().poll();
    ASSERT_FALSE(seen.expired()) << "the task is suspended in its wait";
    if (wait.woken_in_time) wake();
  }
  EXPECT_TRUE(seen.expired()) << "the suspended task and what it owns are freed";
  if (!wait.woken_in_time) wake();
}

INSTANTIATE_TEST_SUITE_P(Waits, SuspendedAtShutdown, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zarvo::runtime
