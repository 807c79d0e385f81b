/*
 * Checks the session state machine: the names of the states, the table of allowed changes, and the
 * functions that apply it. check_transition and reset_session work on a SessionStateCell, which
 * holds the state and a count of refusals, and publish the new state on a StateWatch. The fixture
 * subscribes to that watch and captures the log, so a test can compare all three traces of one
 * change. The last two tests call these functions from several threads at once on the same cell
 * and watch.
 */
#include "core/state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.hpp"

namespace zarvo::core {
namespace {

using enum SessionState;

TEST(SessionStateNames, RoundTripAndOnlySevenNamesParse) {
  for (auto state : kAllSessionStates) {
    EXPECT_EQ(parse_session_state(session_state_name(state)), state);
    EXPECT_EQ(serialize_session_state(state), "\"" + std::string(session_state_name(state)) + "\"");
  }
  EXPECT_EQ(serialize_session_state(post_processing), "\"post_processing\"");
  // Parsing is exact: a capital letter, a trailing blank, another separator or a number in place
  // of the name yields no state.
  for (const char* wrong : {"", "Idle", "idle ", "postprocessing", "post-processing", "6"}) {
    EXPECT_EQ(parse_session_state(wrong), std::nullopt) << wrong;
  }
}

// The complete table: every allowed (from, to) pair; all other 49 - 23
// pairs, the seven same-state pairs among them, are refused.
TEST(TransitionTable, AllFortyNinePairs) {
  const std::set<std::pair<SessionState, SessionState>> allowed{
      {recording, idle},
      {processing, idle},
      {post_processing, idle},
      {inserting, idle},
      {cancelling, idle},
      {error, idle},
      {idle, recording},
      {error, recording},
      {recording, processing},
      {idle, post_processing},
      {processing, post_processing},
      {error, post_processing},
      {processing, inserting},
      {post_processing, inserting},
      {recording, cancelling},
      {processing, cancelling},
      {post_processing, cancelling},
      {inserting, cancelling},
      {recording, error},
      {processing, error},
      {post_processing, error},
      {inserting, error},
      {cancelling, error},
  };
  // A pair entered twice would collapse in the set and make it smaller than 23, so a slip in the
  // table stops the test here.
  ASSERT_EQ(allowed.size(), 23u);
  for (auto from : kAllSessionStates) {
    for (auto to : kAllSessionStates) {
      EXPECT_EQ(transition_allowed(from, to), allowed.contains({from, to}))
          << session_state_name(from) << " -> " << session_state_name(to);
    }
  }
}

class SessionStateTest : public ::testing::Test {
 protected:
  // Writes the state straight into the cell, past the transition table, the watch and the log.
  // Tests need this for a start such as error, which the table does not allow from idle, and the
  // listener still sees no change afterwards.
  void move_to(SessionState state) {
    cell.write([state](SessionStatus& status) { status.state = state; });
  }

  // Exactly one line with this message, at this level, with these states.
  void expect_one_line(std::string_view message, log::Level level, std::string_view from,
                       std::optional<std::string_view> to = std::nullopt) {
    const auto lines = capture.with_message(message, kStateLogTarget);
    // An ASSERT leaves only this helper, not the test that called it; it stands here so that
    // lines[0] is not read from an empty list.
    ASSERT_EQ(lines.size(), 1u) << message;
    EXPECT_EQ(lines[0].level, level);
    EXPECT_EQ(lines[0].field("from")->value, from);
    if (to) {
      EXPECT_EQ(lines[0].field("to")->value, *to);
    }
  }

  SessionStateCell cell;
  StateWatch state_tx{idle};
  // Has to follow state_tx, because members are built in the order of their declaration. It
  // subscribes before the test body runs, so has_changed() tells only of what the test itself
  // published.
  StateWatch::Receiver listener = state_tx.subscribe();
  log::LogCapture capture;
};

TEST_F(SessionStateTest, AllowedTransitionStoresLogsAndPublishes) {
  // On success the result is the state that was left, not the one entered: going from idle to
  // recording returns idle.
  const auto left = check_transition(cell, state_tx, recording);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(*left, idle);
  EXPECT_EQ(cell.read(), (SessionStatus{0, recording}));
  EXPECT_TRUE(listener.has_changed());
  EXPECT_EQ(listener.value(), recording);
  expect_one_line("Zustandswechsel", log::Level::info, "idle", "recording");
}

TEST_F(SessionStateTest, RefusalCountsLogsAndPublishesNothing) {
  const auto refused = check_transition(cell, state_tx, processing);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ErrorKind::invalid_transition);
  EXPECT_EQ(refused.error().message(), "Der Vorgang ist im Zustand „idle“ nicht möglich.");
  // A refusal still writes to the cell: the count goes from 0 to 1 while the state stays idle.
  EXPECT_EQ(cell.read(), (SessionStatus{1, idle}));
  EXPECT_FALSE(listener.has_changed());
  expect_one_line("Übergang abgelehnt", log::Level::debug, "idle", "processing");
}

TEST_F(SessionStateTest, RefusalCountSaturates) {
  const auto max = std::numeric_limits<std::uint64_t>::max();
  // Starting at max - 1, the first refused idle to idle brings the count to max, and the second
  // has to leave it there instead of wrapping round to 0.
  cell.write([max](SessionStatus& status) { status.rejected_transitions = max - 1; });
  ASSERT_FALSE(check_transition(cell, state_tx, idle).has_value());
  ASSERT_FALSE(check_transition(cell, state_tx, idle).has_value());
  EXPECT_EQ(cell.read().rejected_transitions, max);
}

// A reset publishes even if the state was idle already, so listeners are woken in either case. The
// warning belongs only to a reset that really leaves another state.
TEST_F(SessionStateTest, ResetInIdleStillPublishesWithoutAWarning) {
  const auto reply = reset_session(cell, state_tx);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, "\"idle\"");
  EXPECT_TRUE(listener.has_changed());
  EXPECT_TRUE(capture.with_message("Zustand wird erzwungen zurückgesetzt").empty());
}

TEST_F(SessionStateTest, ResetFromErrorWarnsAndKeepsTheRefusalCount) {
  move_to(error);
  cell.write([](SessionStatus& status) { status.rejected_transitions = 3; });
  const auto reply = reset_session(cell, state_tx);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, "\"idle\"");
  // The reset replaces only the state; the 3 refusals counted before remain.
  EXPECT_EQ(cell.read(), (SessionStatus{3, idle}));
  EXPECT_EQ(listener.value(), idle);
  expect_one_line("Zustand wird erzwungen zurückgesetzt", log::Level::warn, "error");
}

TEST_F(SessionStateTest, GetSessionStateRepliesWithTheName) {
  move_to(post_processing);
  EXPECT_EQ(get_session_state(cell).value(), "\"post_processing\"");
}

TEST_F(SessionStateTest, DebugSetStateIsRefusedAndChangesNothing) {
  const auto reply = debug_set_state(recording);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().kind(), ErrorKind::internal);
  EXPECT_EQ(reply.error().detail(), "Dieser Befehl steht nur in einer Entwicklungsfassung zur Verfügung.");
}

// Eight threads ask for recording at once. The first finds idle and passes; the other seven then
// find recording, and recording to recording is refused, which gives a count of 7. This holds only
// if check and store are one step under the cell's lock: with a separate read and write, two
// threads could both see idle.
TEST_F(SessionStateTest, OnlyOneOfManyRacingTasksLeavesAState) {
  std::atomic<int> passed{0};
  std::vector<std::thread> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.emplace_back([&] {
      if (check_transition(cell, state_tx, recording)) ++passed;
    });
  }
  for (auto& task : tasks) task.join();
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(cell.read(), (SessionStatus{7, recording}));
}

// Whatever the interleaving, the last value on the watch is the stored state.
TEST_F(SessionStateTest, WatchEndsOnTheStoredStateAfterRacingChangesAndResets) {
  std::vector<std::thread> tasks;
  for (int i = 0; i < 4; ++i) {
    tasks.emplace_back([&, i] {
      for (int round = 0; round < 500; ++round) {
        // Thread 0 only resets, while threads 1 to 3 walk through all seven states from different
        // starting points, so allowed and refused changes mix with forced ones.
        if (i == 0) {
          (void)reset_session(cell, state_tx);
        } else {
          (void)check_transition(cell, state_tx, kAllSessionStates[(round + i) % kAllSessionStates.size()]);
        }
      }
    });
  }
  for (auto& task : tasks) task.join();
  // Storing and publishing must happen in the same order for all threads. If a thread published
  // after another had already stored and published a newer state, the watch would end on the older
  // one.
  EXPECT_EQ(state_tx.value(), cell.read().state);
}

}  // namespace
}  // namespace zarvo::core
