/*
 * Runs the sending of key lists and key combinations against a fake sender that records the batch
 * of each call, even one it accepts in part or not at all. A successful press hands back a guard
 * that owns the held keys, and the tests follow it through release, move and destruction. Keys
 * still held when the guard ends appear as a further batch and as a warning in the captured log.
 * Failures are produced by limiting how many events the fake accepts.
 */
#include "input/send_input.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "platform/fake/fake_key_input.hpp"

namespace zarvo::input {
namespace {

using platform::key_down;
using platform::key_up;
using Batch = std::vector<platform::KeyInput>;

constexpr std::string_view kTarget = "zarvo_voice_lib::input::send_input";
constexpr std::uint16_t kShift = 0x10, kControl = 0x11, kMenu = 0x12, kLeftWin = 0x5B, kA = 0x41;

class SendInputTest : public ::testing::Test {
 protected:
  platform::FakeKeyInputSender sender_;
  // It lives as long as the test, so it also catches what a guard logs at the end of an inner
  // scope.
  log::LogCapture capture_;
};

TEST_F(SendInputTest, AnEmptyListMakesNoCall) {
  EXPECT_TRUE(send_inputs(sender_, {}));
  EXPECT_TRUE(sender_.batches().empty());
}

TEST_F(SendInputTest, AShortAcceptIsAnErrorWithBothCounts) {
  // One of the two events is accepted, which gives the counts 1 sent and 2 expected in the log
  // line.
  sender_.accept_at_most(1);
  const Batch inputs = {key_down(kA), key_up(kA)};
  const auto result = send_inputs(sender_, inputs);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::text_injection_failed);
  const auto lines = capture_.with_message("Eingaben nicht angenommen", kTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::error);
  EXPECT_EQ(lines[0].field("gesendet")->value, "1");
  EXPECT_EQ(lines[0].field("erwartet")->value, "2");
}

TEST_F(SendInputTest, SendComboIsAllDownsThenAllUpsInReverse) {
  ASSERT_TRUE(send_combo(sender_, {kA, core::kCtrl | core::kShift}));
  // The downs and the ups are two separate calls. The key goes up first, while its modifiers are
  // still held.
  const std::vector<Batch> expected = {
      {key_down(kControl), key_down(kShift), key_down(kA)},
      {key_up(kA), key_up(kShift), key_up(kControl)},
  };
  EXPECT_EQ(sender_.batches(), expected);
  EXPECT_TRUE(capture_.records().empty());
}

TEST_F(SendInputTest, ModifiersArePressedInFixedOrderAndKeyZeroIsNoKey) {
  // The flags are combined into one value, so the order written here is lost and the code under
  // test has to supply its own: Ctrl, Alt, Shift, Win. Key 0 adds no fifth entry.
  auto held = press_combo(sender_, {0, core::kWin | core::kShift | core::kAlt | core::kCtrl});
  ASSERT_TRUE(held);
  EXPECT_EQ(held->keys(), (std::vector<std::uint16_t>{kControl, kMenu, kShift, kLeftWin}));
  ASSERT_TRUE(release_combo(*held));
  EXPECT_EQ(sender_.batches().back(), (Batch{key_up(kLeftWin), key_up(kShift), key_up(kMenu), key_up(kControl)}));
}

TEST_F(SendInputTest, DroppingAHeldComboReleasesItWithAWarning) {
  {
    auto held = press_combo(sender_, {0, core::kCtrl | core::kAlt});
    ASSERT_TRUE(held);
  }
  // The first batch is the press, the second the guard's release when the inner scope ended.
  ASSERT_EQ(sender_.batches().size(), 2u);
  EXPECT_EQ(sender_.batches()[1], (Batch{key_up(kMenu), key_up(kControl)}));
  const auto lines = capture_.with_message("Gehaltene Kombination wird nachträglich gelöst", kTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::warn);
  EXPECT_EQ(lines[0].field("tasten")->value, "2");
}

TEST_F(SendInputTest, AReleasedComboIsNotReleasedAgainOnDrop) {
  {
    auto held = press_combo(sender_, {kA, core::kCtrl});
    ASSERT_TRUE(held);
    // The release empties the guard, so its destructor finds no keys and sends nothing; the count
    // stays at two batches.
    ASSERT_TRUE(release_combo(*held));
    EXPECT_TRUE(held->keys().empty());
    // A moved-from guard holds nothing either.
    HeldCombo moved = std::move(*held);
  }
  EXPECT_EQ(sender_.batches().size(), 2u);
  EXPECT_TRUE(capture_.records().empty());
}

TEST_F(SendInputTest, AMovedGuardReleasesOnceFromItsNewOwner) {
  {
    auto held = press_combo(sender_, {kA, core::kCtrl});
    ASSERT_TRUE(held);
    // Both guards end with this scope, but the moved-from one has no keys left, so the warning
    // appears once.
    HeldCombo owner = std::move(*held);
  }
  ASSERT_EQ(sender_.batches().size(), 2u);
  EXPECT_EQ(capture_.with_message("Gehaltene Kombination wird nachträglich gelöst").size(), 1u);
}

TEST_F(SendInputTest, AFailedPressReleasesEveryKeyAndReturnsTheError) {
  sender_.accept_at_most(1);
  const auto held = press_combo(sender_, {kA, core::kCtrl | core::kShift});

  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().kind(), ErrorKind::text_injection_failed);
  ASSERT_EQ(sender_.batches().size(), 2u);
  // The release names all three keys although just one down was accepted. The order is again the
  // reverse of the press.
  EXPECT_EQ(sender_.batches()[1], (Batch{key_up(kA), key_up(kShift), key_up(kControl)}));
  EXPECT_EQ(capture_.with_message("Gehaltene Kombination wird nachträglich gelöst")[0].field("tasten")->value, "3");
}

TEST_F(SendInputTest, AFailedReleaseOnDropIsOnlyLogged) {
  {
    auto held = press_combo(sender_, {kA, 0});
    ASSERT_TRUE(held);
    // The limit is set after the press has succeeded, so it hits the release at the end of the
    // scope. A destructor has no result to return, which leaves the log as the place for the
    // error.
    sender_.accept_at_most(0);
  }
  const auto lines = capture_.with_message("Die gehaltene Kombination liess sich nicht lösen", kTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::error);
  EXPECT_EQ(lines[0].field("error")->value, "Der Text konnte nicht in das aktive Fenster eingefügt werden.");
}

TEST_F(SendInputTest, SendComboStopsAfterAFailedPress) {
  sender_.accept_at_most(0);
  EXPECT_FALSE(send_combo(sender_, {kA, core::kCtrl}));
  // The downs, then the guard's release of them; no second release.
  EXPECT_EQ(sender_.batches().size(), 2u);
}

}  // namespace
}  // namespace zarvo::input
