/*
 * Checks key input whose keyboard is opened by a callback that may block until the user has
 * decided. The test plays the desktop: its opener waits on a promise, and the answer set there
 * decides whether send passes the keys on or takes none.
 */
#include "platform/pending_key_input.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/fake/fake_key_input.hpp"

namespace zarvo::platform {
namespace {

const KeyInput kA[] = {key_down('A'), key_up('A')};

// The desktop's dialog stands open until the test answers it.
struct Dialog {
  std::promise<bool> answer;
  std::shared_future<bool> answered = answer.get_future().share();
  FakeKeyInputSender* granted = nullptr;

  PendingKeyInput::Opener opener() {
    return [this]() -> Result<std::unique_ptr<KeyInputSender>> {
      if (!answered.get()) return fail(AppError::internal("Start: der Nutzer hat abgelehnt"));
      auto keys = std::make_unique<FakeKeyInputSender>();
      // Taken before the move, as keys is empty afterwards; it stays valid only while the new
      // owner keeps the sender.
      granted = keys.get();
      return std::unique_ptr<KeyInputSender>(std::move(keys));
    };
  }
};

TEST(PendingKeyInput, KeysWaitForTheUsersConsentAndThenGoThroughTheGrantedKeyboard) {
  Dialog dialog;
  PendingKeyInput keys(dialog.opener());  // returns at once: the dialog is still open
  auto sent = std::async(std::launch::async, [&] { return keys.send(kA); });
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  dialog.answer.set_value(true);
  EXPECT_EQ(sent.get(), 2U);
  // send has returned, so the opener has already run and written granted.
  ASSERT_NE(dialog.granted, nullptr);
  EXPECT_EQ(dialog.granted->batches().size(), 1U);
  EXPECT_EQ(keys.send(kA), 2U);
}

TEST(PendingKeyInput, ARefusedKeyboardAcceptsNothing) {
  Dialog dialog;
  PendingKeyInput keys(dialog.opener());
  dialog.answer.set_value(false);
  EXPECT_EQ(keys.send(kA), 0U);
  EXPECT_EQ(keys.send(kA), 0U);
}

}  // namespace
}  // namespace zarvo::platform
