/*
 * Sends one event through the add-on part that pending_subsystems() supplies, runs the task on the
 * fixture's runtime and expects it to end without an answer.
 */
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

TEST_F(PendingSubsystemsTest, NoAddOnAnswers) {
  EXPECT_EQ(testing::run_task(runtime, pending.addons->deliver_event("recording.started", {}, std::nullopt)),
            std::nullopt);
}

}  // namespace
}  // namespace zarvo::lib
