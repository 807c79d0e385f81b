// The recognition thread: whoever hands work over, it runs on the one
// thread, one piece after another, and its result or failure comes back to
// the caller.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "speech/recognition_thread.hpp"

namespace zarvo::speech {
namespace {

// Four callers hand over 25 pieces each. Every piece has its own slot in ran_on: caller 2 in round
// 3 writes slot 53. No slot is written twice, so the vector needs no lock, and it is read after
// the joins.
TEST(RecognitionThread, RunsAllWorkOfAllCallersOnItsOneThreadOneAtATime) {
  RecognitionThread recognition;
  constexpr int kCallers = 4;
  constexpr int kRounds = 25;
  std::vector<std::thread::id> ran_on(kCallers * kRounds);
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int round = 0; round < kRounds; ++round) {
        auto work = [&] {
          // fetch_add gives the count before the addition, so anything but zero means another
          // piece is still between here and the fetch_sub.
          if (running.fetch_add(1) != 0) overlapped = true;
          ran_on[caller * kRounds + round] = std::this_thread::get_id();
          running.fetch_sub(1);
          return caller * kRounds + round;
        };
        EXPECT_EQ(recognition.run(work), caller * kRounds + round);
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_FALSE(overlapped);
  for (const auto id : ran_on) EXPECT_EQ(id, ran_on.front());
  // Work run directly on the thread that calls run would spread the ids over the callers.
  EXPECT_NE(ran_on.front(), std::this_thread::get_id());
}

TEST(RecognitionThread, AFailureReachesTheCallerAndTheThreadGoesOn) {
  RecognitionThread recognition;
  auto failing = []() -> int { throw std::runtime_error("kaputt"); };
  EXPECT_THROW(recognition.run(failing), std::runtime_error);
  auto next = [] { return 7; };
  // A second piece shows that the exception did not end the thread or leave run blocked.
  EXPECT_EQ(recognition.run(next), 7);
}

}  // namespace
}  // namespace zarvo::speech
