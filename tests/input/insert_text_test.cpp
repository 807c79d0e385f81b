/*
 * Runs the insert_text task on a real runtime with fake desktop parts. The session state decides
 * first: from idle nothing is sent and no target is named. From processing the task moves on to
 * inserting, pastes and returns the program's name.
 */
#include "input/insert_text.hpp"

#include <gtest/gtest.h>

#include "input/insertion_fixture.hpp"
#include "support/recording_event_sink.hpp"
#include "support/waiting.hpp"

namespace zarvo::input {
namespace {

TEST(InsertText, RunsOnlyFromAStateThatMayInsertAndReportsWhereTheTextWent) {
  runtime::Runtime runtime;
  runtime.start();
  // Shared ownership keeps the fakes and the state available to a task that runs on the runtime.
  auto fake = std::make_shared<testing::FakeInsertionParts>();
  fake->windows.set_foreground(testing::window_facts(1, "/usr/bin/gedit"));
  auto events = std::make_shared<testing::RecordingEventSink>();
  auto state = std::make_shared<core::AppState>(core::default_settings());
  const auto start = capture_target(fake->windows);
  const auto run = [&] {
    return testing::run_task(
        runtime, insert_text(events, state, fake->parts(), fake->waits(), core::default_settings(), "Hallo", start));
  };

  EXPECT_EQ(run(), std::nullopt);  // idle cannot insert
  EXPECT_TRUE(fake->batches().empty());

  // Processing is reached by way of recording, each step through the checked transition.
  ASSERT_TRUE(core::check_transition(state->session_status, state->state_tx, core::SessionState::recording));
  ASSERT_TRUE(core::check_transition(state->session_status, state->state_tx, core::SessionState::processing));
  EXPECT_EQ(run(), "gedit");
  // The session is still in inserting when the task has finished.
  EXPECT_EQ(state->session_status.read().state, core::SessionState::inserting);
  EXPECT_EQ(fake->batches().size(), 1u);
  EXPECT_TRUE(events->named("error").empty());
  runtime.stop();
}

}  // namespace
}  // namespace zarvo::input
