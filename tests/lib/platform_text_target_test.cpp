/*
 * Drives PlatformTextTarget against fake windows, keys, clipboard and desktop. The fixture puts
 * two windows into the fakes; the tests capture a target, hand it back to the session and read the
 * outcome from the fakes, the application state and the recorded events. Calls that give a task
 * are run to their end on the runtime, while the edit window opens on its own and has to be waited
 * for.
 */
#include "lib/platform_text_target.hpp"

#include <gtest/gtest.h>

#include "input/insertion_fixture.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "overlay/bearbeiten_window.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_notifier.hpp"
#include "support/session_fakes.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

class PlatformTextTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime.start();
    fake->screens.add_monitor({0, 0, 1920, 1040, 1.0});
    fake->screens.set_pointer(platform::PointerPosition{100, 100});
    fake->windows.set_foreground(testing::window_facts(3, "/usr/bin/gedit"));
    fake->windows.add_window(testing::window_facts(4, "/usr/bin/kate"));
  }
  void TearDown() override { runtime.stop(); }

  runtime::Runtime runtime;
  std::shared_ptr<testing::FakeInsertionParts> fake = std::make_shared<testing::FakeInsertionParts>();
  std::shared_ptr<platform::FakeDesktop> desktop =
      std::make_shared<platform::FakeDesktop>(lib::app_config().windows, lib::window_permissions());
  std::shared_ptr<core::AppState> state = std::make_shared<core::AppState>(core::default_settings());
  std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
  // Built last because it takes the runtime's executor and the parts declared above, and so also
  // destroyed before them.
  PlatformTextTarget session{runtime.executor(), desktop, fake->parts(),
                             core::ErrorReport{state, events, std::make_shared<platform::FakeNotifier>(), nullptr},
                             fake->waits()};
};

TEST_F(PlatformTextTargetTest, CapturesTheWindowInFrontAndBringsATargetBack) {
  const auto target = session.capture_target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->exe, "gedit");
  EXPECT_EQ(target->hwnd, 3U);

  // The window is found by its handle: 4 was added in SetUp, while 99 is unknown and gives false.
  EXPECT_TRUE(
      testing::run_task(runtime, session.bring_to_front(core::TargetWindow{"kate", "Titel", "Fenster", 4, false})));
  EXPECT_EQ(session.capture_target()->exe, "kate");
  EXPECT_FALSE(testing::run_task(runtime, session.bring_to_front(core::TargetWindow{"weg", "", "", 99, false})));
}

TEST_F(PlatformTextTargetTest, InsertsIntoTheTargetAndTellsThePagesOfAFailure) {
  const auto target = session.capture_target();
  // The status has to pass through recording and processing first; the insertion then moves it on
  // to inserting.
  ASSERT_TRUE(check_transition(state->session_status, state->state_tx, core::SessionState::recording));
  ASSERT_TRUE(check_transition(state->session_status, state->state_tx, core::SessionState::processing));
  EXPECT_EQ(testing::run_task(runtime, session.insert_text(core::default_settings(), "Hallo", target)), "gedit");
  EXPECT_EQ(state->session_status.read().state, core::SessionState::inserting);
  EXPECT_FALSE(fake->batches().empty());

  fake->windows.set_foreground(std::nullopt);
  // The first insertion left the status at inserting, so it is written straight back to processing
  // for the second.
  state->session_status.write([](core::SessionStatus& status) { status.state = core::SessionState::processing; });
  EXPECT_EQ(testing::run_task(runtime, session.insert_text(core::default_settings(), "Hallo", target)), std::nullopt);
  EXPECT_EQ(events->named("error").size(), 1U);
}

TEST_F(PlatformTextTargetTest, OpensTheEditWindowInTheBackgroundAndHidesIt) {
  // The text is put on the clipboard only when keys are sent, so finding it in the state shows
  // that the session sent them.
  fake->keys.on_send = [this](std::span<const platform::KeyInput>) {
    fake->clipboard.set_content(platform::fake::ClipboardContent{"Satz", {}});
  };
  const core::TargetWindow gedit{"gedit", "Titel", "Fenster", 3, false};
  session.spawn_bearbeiten_window(gedit);
  ASSERT_TRUE(testing::wait_until([&] { return desktop->window(overlay::kBearbeitenLabel)->focused; }));
  EXPECT_EQ(state->bearbeiten.copy(), (core::BearbeitenKontext{"Satz", gedit, std::nullopt}));
  // The pointer stands at 100, 100 on a monitor of scale 1.0, and the window opens 12 further on
  // both axes.
  EXPECT_EQ(desktop->window(overlay::kBearbeitenLabel)->position, (platform::LogicalPosition{112, 112}));

  session.hide_bearbeiten_window();
  EXPECT_FALSE(desktop->window(overlay::kBearbeitenLabel)->visible);
}

}  // namespace
}  // namespace zarvo::lib
