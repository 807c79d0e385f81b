#include "lib/pending_subsystems.hpp"

#include <gtest/gtest.h>

#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

class PendingSubsystemsTest : public testing::RuntimeFixture {
 protected:
  PendingSubsystems pending = pending_subsystems();
};

TEST_F(PendingSubsystemsTest, NothingIsCountedAndNoAddOnAnswers) {
  EXPECT_EQ(pending.dictation_recorder->record_dictation({.text = "a b", .target = "kate", .words = 2, .speech_ms = 9}),
            "null");
  EXPECT_EQ(testing::run_task(runtime, pending.addons->deliver_event("recording.started", {}, std::nullopt)),
            std::nullopt);
}

// A user who asked for muting learns that nothing was muted.
TEST_F(PendingSubsystemsTest, DiscordMutingFailsWithADiscordError) {
  const auto by_key = pending.discord->mute_via_key(core::default_settings().discord);
  ASSERT_FALSE(by_key.has_value());
  EXPECT_EQ(by_key.error().kind(), ErrorKind::discord);
  const auto by_connection = testing::run_task(runtime, pending.discord->set_mute_reconnecting(true));
  EXPECT_FALSE(by_connection.has_value());
  EXPECT_EQ(pending.discord->take_pending_mute(), std::nullopt);
}

}  // namespace
}  // namespace zarvo::lib
