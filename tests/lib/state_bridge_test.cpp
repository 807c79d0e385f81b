/*
 * Checks the bridge that turns published session states into state_changed events for the pages.
 * Each test spawns it on the fixture's runtime, publishes through state_tx and waits until the
 * recording sink or the log shows the result, because the bridge works in the background.
 * Destroying state_tx is what ends the bridge, and TearDown waits for its closing message.
 */
#include "lib/state_bridge.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "base/log.hpp"
#include "lib/logging_setup.hpp"
#include "support/recording_event_sink.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

using core::SessionState;

class StateBridge : public testing::RuntimeFixture {
 protected:
  void TearDown() override {
    // state_tx is optional so that it can be destroyed here, ahead of the other members.
    state_tx.reset();  // the bridge ends before the runtime goes
    ASSERT_TRUE(testing::wait_until([&] { return !logs.with_message("Zustandsbrücke beendet").empty(); }));
  }

  std::vector<std::string> payloads() const {
    std::vector<std::string> out;
    for (const auto& event : pages->named("state_changed")) out.push_back(event.payload_json);
    return out;
  }

  log::LogCapture logs;
  std::shared_ptr<testing::RecordingEventSink> pages = std::make_shared<testing::RecordingEventSink>();
  std::optional<core::StateWatch> state_tx{SessionState::idle};
};

TEST_F(StateBridge, SendsEachChangeOnceAsABareStringAndNothingAtStart) {
  state_tx->publish(SessionState::processing);  // before the bridge: its start state
  spawn_state_bridge(runtime, pages, *state_tx);
  state_tx->publish(SessionState::recording);
  // Waiting before the next publish keeps the two changes apart; published back to back they could
  // merge into one event.
  ASSERT_TRUE(testing::wait_until([&] { return payloads().size() == 1; }));
  // The payload is JSON, so the quotes belong to it. The earlier processing state is absent
  // because the bridge started with it.
  EXPECT_EQ(payloads(), std::vector<std::string>{"\"recording\""});

  state_tx->publish(SessionState::idle);
  ASSERT_TRUE(testing::wait_until([&] { return payloads().size() == 2; }));
  EXPECT_EQ(payloads().back(), "\"idle\"");
  EXPECT_EQ(pages->events().size(), 2U);
}

TEST_F(StateBridge, QuickChangesEndWithTheLastState) {
  spawn_state_bridge(runtime, pages, *state_tx);
  for (const auto state : {SessionState::recording, SessionState::processing, SessionState::inserting}) {
    state_tx->publish(state);
  }
  ASSERT_TRUE(testing::wait_until([&] { return !payloads().empty() && payloads().back() == "\"inserting\""; }));
  // Between one and three events are right: states the bridge had no time to see may be left out,
  // but not the last one.
  EXPECT_LE(payloads().size(), 3U);
}

TEST_F(StateBridge, AFailedSendIsLoggedAndTheBridgeGoesOn) {
  spawn_state_bridge(runtime, pages, *state_tx);
  pages->fail_next_emit();
  state_tx->publish(SessionState::recording);
  ASSERT_TRUE(testing::wait_until(
      [&] { return !logs.with_message("Zustandsereignis konnte nicht gesendet werden", kLibLogTarget).empty(); }));
  state_tx->publish(SessionState::processing);
  // An exact match, so the failed recording event is not sent again later.
  ASSERT_TRUE(testing::wait_until([&] { return payloads() == std::vector<std::string>{"\"processing\""}; }));
}

}  // namespace
}  // namespace zarvo::lib
