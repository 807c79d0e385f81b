/*
 * Tests the dictation bar at run time: setup_voicebar() prepares the window and starts two tasks
 * that listen to the session state. One shows, raises and hides the bar through work posted to the
 * main thread; the other, built on KlickzoneWatcher, switches click-through according to the
 * pointer and the zone in the shared slot. The first fixture runs both tasks on a real runtime and
 * polls for their effects, with the test playing the main thread. The second calls the watcher's
 * round() directly and needs no waiting.
 */
#include "overlay/voice_bar.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "overlay/voice_bar_klickzone.hpp"
#include "overlay/voice_bar_placement.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "support/waiting.hpp"

namespace zarvo::overlay {
namespace {

using core::SessionState;
using platform::LogicalPosition;

class VoiceBarTest : public ::testing::Test {
 protected:
  // The body runs before any member is destroyed, so the tasks still find desktop, zone and log
  // while they end. A test that has already reset the state does no harm here.
  ~VoiceBarTest() override {
    state_.reset();  // closes the state channel, which ends both tasks
    runtime_.stop();
  }

  // Set-up comes before the start, so the tasks are subscribed before a test publishes its first
  // state.
  void set_up_and_start() {
    setup_voicebar(runtime_, desktop_, state_, zone_);
    runtime_.start();
  }
  // Must not be called once the window is gone or was never configured, since the result is
  // dereferenced unchecked.
  platform::FakeWindow bar() const { return *desktop_->window(kVoicebarLabel); }
  // The visibility task hands its window work to the main thread, which the
  // test plays here.
  template <class Condition>
  bool on_main_until(Condition condition) {
    return testing::wait_until([&] {
      // Posted work has to run before each look at the condition; otherwise the bar would never be
      // shown or raised and the wait would time out.
      desktop_->run_posted();
      return condition();
    });
  }
  // Publishes and waits until the visibility task has acted on it.
  void go_to(SessionState state, int raises_after) {
    state_->state_tx.publish(state);
    ASSERT_TRUE(on_main_until([&] { return bar().raise_count == raises_after; }));
  }
  bool logged(std::string_view message) const { return !capture_.with_message(message, kOverlayLogTarget).empty(); }

  // Declared first and therefore destroyed last, so it still records what the other members log
  // while they go down.
  log::LogCapture capture_;
  runtime::Runtime runtime_{2, 1};
  std::shared_ptr<platform::FakeDesktop> desktop_ =
      std::make_shared<platform::FakeDesktop>(lib::app_config().windows, lib::window_permissions());
  std::shared_ptr<core::AppState> state_ = std::make_shared<core::AppState>(core::default_settings());
  std::shared_ptr<KlickzoneSlot> zone_ = std::make_shared<KlickzoneSlot>();
};

TEST_F(VoiceBarTest, SetUpMakesTheBarClickThroughUnfocusableAndPlacesIt) {
  set_up_and_start();
  EXPECT_TRUE(bar().ignore_cursor_events);
  EXPECT_FALSE(bar().focusable);
  EXPECT_FALSE(bar().visible);
  // The default settings put the bar at the bottom centre of the fake's full HD monitor.
  EXPECT_EQ(bar().position, (LogicalPosition{700, 874}));
  // One receiver for each task, visibility and click zone.
  EXPECT_EQ(state_->state_tx.receiver_count(), 2U);
  EXPECT_TRUE(logged("Diktatleiste eingerichtet"));
}

TEST_F(VoiceBarTest, SetUpFailuresAreLoggedAndTheSetUpGoesOn) {
  desktop_->inject_failure("set_ignore_cursor_events", "nein");
  desktop_->inject_failure("set_focusable", "nein");
  set_up_and_start();
  EXPECT_TRUE(logged("Leiste nimmt Mausklicks entgegen"));
  EXPECT_TRUE(logged("Leiste liesse sich aktivieren"));
  EXPECT_EQ(state_->state_tx.receiver_count(), 2U);
}

TEST_F(VoiceBarTest, WithoutTheWindowNothingStarts) {
  // The replacement has to happen before set-up, which receives the desktop.
  desktop_ = std::make_shared<platform::FakeDesktop>(std::vector<platform::WindowConfig>{}, lib::window_permissions());
  set_up_and_start();
  const auto lines = capture_.with_message("Fenster „voicebar“ fehlt in der Konfiguration", kOverlayLogTarget);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].level, log::Level::error);
  EXPECT_EQ(state_->state_tx.receiver_count(), 0U);
  // The error is the only entry, so the closing message of a successful set-up did not appear.
  EXPECT_EQ(capture_.records().size(), 1U);
}

TEST_F(VoiceBarTest, ShownAndRaisedAtEveryActiveStateHiddenWhenIdle) {
  set_up_and_start();
  go_to(SessionState::recording, 1);
  EXPECT_TRUE(bar().visible);
  EXPECT_FALSE(bar().focused);
  // The bar is raised again at each active state although it is already visible. Going idle leaves
  // the count at 3, so the next active state makes it 4.
  go_to(SessionState::processing, 2);
  go_to(SessionState::inserting, 3);
  state_->state_tx.publish(SessionState::idle);
  ASSERT_TRUE(on_main_until([&] { return !bar().visible; }));
  EXPECT_EQ(bar().raise_count, 3);

  go_to(SessionState::processing, 4);
  // An error hides the bar just as idle does.
  state_->state_tx.publish(SessionState::error);
  ASSERT_TRUE(on_main_until([&] { return !bar().visible; }));
}

TEST_F(VoiceBarTest, ANewPositionTakesEffectAtTheNextActiveState) {
  set_up_and_start();
  // Writing the setting is all the test does; the task reads it when it next shows the bar, which
  // moves from (700, 874) to (48, 48).
  state_->settings.write(
      [](core::Settings& settings) { settings.appearance.bar_position = core::BarPosition::top_left; });
  go_to(SessionState::recording, 1);
  EXPECT_EQ(bar().position, (LogicalPosition{48, 48}));
}

TEST_F(VoiceBarTest, OnlyTheLatestOfSeveralTransitionsCounts) {
  // Hiding a bar that is already hidden leaves no trace on the window. The injected failure turns
  // it into a log entry the test can wait for.
  desktop_->inject_failure("hide", "beobachtet");
  setup_voicebar(runtime_, desktop_, state_, zone_);
  // Both states are published before the runtime starts, so the task finds only idle. A raise
  // count of 0 proves that recording was skipped.
  state_->state_tx.publish(SessionState::recording);
  state_->state_tx.publish(SessionState::idle);
  runtime_.start();
  ASSERT_TRUE(on_main_until([&] { return logged("Leiste konnte nicht verborgen werden"); }));
  EXPECT_EQ(bar().raise_count, 0);
}

TEST_F(VoiceBarTest, ShowAndRaiseFailuresAreLogged) {
  desktop_->inject_failure("show", "nein");
  desktop_->inject_failure("raise", "nein");
  set_up_and_start();
  state_->state_tx.publish(SessionState::recording);
  // Raising comes after showing, so once this message is there the one about showing needs no
  // wait.
  ASSERT_TRUE(on_main_until([&] { return logged("Leiste liess sich nicht nach oben heben"); }));
  EXPECT_TRUE(logged("Leiste konnte nicht gezeigt werden"));
}

TEST_F(VoiceBarTest, BothTasksEndWhenTheChannelCloses) {
  set_up_and_start();
  state_.reset();
  EXPECT_TRUE(testing::wait_until([&] {
    return logged("Sichtbarkeitssteuerung der Leiste beendet") && logged("Klickzonen-Wächter der Leiste beendet");
  }));
}

TEST_F(VoiceBarTest, BothTasksEndWhenTheWindowIsGoneAtAnActiveState) {
  set_up_and_start();
  // False means that nothing held the close back, so the window is really gone. The tasks notice
  // it only at the next active state.
  ASSERT_FALSE(desktop_->request_close(kVoicebarLabel));
  state_->state_tx.publish(SessionState::recording);
  EXPECT_TRUE(testing::wait_until([&] {
    return logged("Sichtbarkeitssteuerung der Leiste beendet") && logged("Klickzonen-Wächter der Leiste beendet");
  }));
}

TEST_F(VoiceBarTest, DuringADictationClicksReachTheBarOnlyOverItsButtons) {
  desktop_->set_outer_position(kVoicebarLabel, {700, 874});
  // In page coordinates. With the window at (700, 874) and scale 1 it covers x 900 to 1020 and y
  // 904 to 954 on the screen, so (950, 920) is inside and (10, 10) outside.
  zone_->store(Rechteck{200, 30, 120, 50});
  set_up_and_start();
  desktop_->set_pointer({950, 920});
  state_->state_tx.publish(SessionState::recording);
  ASSERT_TRUE(testing::wait_until([&] { return !bar().ignore_cursor_events; }));
  desktop_->set_pointer({10, 10});
  ASSERT_TRUE(testing::wait_until([&] { return bar().ignore_cursor_events; }));
  desktop_->set_pointer({950, 920});
  ASSERT_TRUE(testing::wait_until([&] { return !bar().ignore_cursor_events; }));
  state_->state_tx.publish(SessionState::idle);  // the dictation ends under the pointer
  // The pointer has not moved off the button; the end of the dictation alone makes the bar
  // click-through again.
  ASSERT_TRUE(testing::wait_until([&] { return bar().ignore_cursor_events; }));
}

// The watcher's rounds, driven directly.
class KlickzoneRoundTest : public ::testing::Test {
 protected:
  // Starts from click-through, the state that set-up leaves behind. The window's origin of (100,
  // 200) enters all the sums below.
  KlickzoneRoundTest() {
    desktop_.set_outer_position(kVoicebarLabel, {100, 200});
    (void)desktop_.set_ignore_cursor_events(kVoicebarLabel, true);
  }
  bool ignoring() const { return desktop_.window(kVoicebarLabel)->ignore_cursor_events; }

  platform::FakeDesktop desktop_{lib::app_config().windows, lib::window_permissions()};
  KlickzoneSlot zone_;
  // Sees zones stored after its construction, so it works on the slot itself. Desktop and slot
  // must be declared before it and outlive it.
  KlickzoneWatcher watcher_{desktop_, zone_};
};

TEST_F(KlickzoneRoundTest, InactiveStatesOnlyWait) {
  EXPECT_EQ(watcher_.round(SessionState::idle), KlickzoneWatcher::Next::wait_for_change);
  EXPECT_EQ(watcher_.round(SessionState::error), KlickzoneWatcher::Next::wait_for_change);
  EXPECT_TRUE(ignoring());
  for (const SessionState active : {SessionState::recording, SessionState::processing, SessionState::post_processing,
                                    SessionState::inserting, SessionState::cancelling}) {
    EXPECT_EQ(watcher_.round(active), KlickzoneWatcher::Next::poll);
  }
}

TEST_F(KlickzoneRoundTest, WithoutAZoneEveryClickPassesThrough) {
  // The pointer is over the bar, at (50, 30) inside it, so only the missing zone lets the click
  // through.
  desktop_.set_pointer({150, 230});
  EXPECT_EQ(watcher_.round(SessionState::recording), KlickzoneWatcher::Next::poll);
  EXPECT_TRUE(ignoring());
  EXPECT_TRUE(watcher_.click_through());
}

TEST_F(KlickzoneRoundTest, ThePointerInPageCoordinatesEdgesIncluded) {
  // Shifted by the window's origin, the zone spans x 110.5 to 210.5 and y 210 to 250. All four
  // edges count as inside.
  zone_.store(Rechteck{10.5, 10, 100, 40});
  struct Case {
    platform::PointerPosition pointer;
    bool inside;
  };
  const Case cases[] = {
      {{110.5, 210}, true},   // top-left corner
      {{210.5, 250}, true},   // bottom-right corner
      {{110.4, 230}, false},  // just left of it
      {{150, 250.1}, false},  // just below it
      {{150, 230}, true},
  };
  for (const auto& c : cases) {
    desktop_.set_pointer(c.pointer);
    watcher_.round(SessionState::recording);
    EXPECT_EQ(ignoring(), !c.inside) << c.pointer.x << "," << c.pointer.y;
  }
}

TEST_F(KlickzoneRoundTest, TheWindowScaleConvertsPhysicalPointerPixels) {
  desktop_.set_monitor(platform::MonitorInfo{{0, 0, 3840, 2160}, {0, 0, 3840, 2120}, 2.0});
  zone_.store(Rechteck{50, 20, 20, 20});
  // Back to page coordinates: (220 - 100) / 2 = 60 and (260 - 200) / 2 = 30, inside the zone of 50
  // to 70 by 20 to 40. The second pointer gives (30, 15), which is outside.
  desktop_.set_pointer({100 + 2 * 60, 200 + 2 * 30});
  watcher_.round(SessionState::recording);
  EXPECT_FALSE(ignoring());
  desktop_.set_pointer({100 + 60, 200 + 30});  // the same pixels unscaled lie outside
  watcher_.round(SessionState::recording);
  EXPECT_TRUE(ignoring());
}

TEST_F(KlickzoneRoundTest, AnUnreadablePointerCountsAsOutside) {
  // The zone fills the whole bar and the pointer is over it, so clicks would reach the bar if the
  // reading succeeded.
  zone_.store(Rechteck{0, 0, 520, 110});
  desktop_.set_pointer({150, 230});
  for (const char* operation : {"pointer_position", "outer_position", "scale_factor"}) {
    desktop_.inject_failure(operation, "unlesbar");
    watcher_.round(SessionState::recording);
    EXPECT_TRUE(ignoring()) << operation;
    // Leaves the next pass with a single failing operation.
    desktop_.clear_failures();
  }
}

TEST_F(KlickzoneRoundTest, ARefusedSwitchIsLoggedOnceAndRemembered) {
  log::LogCapture capture;
  zone_.store(Rechteck{0, 0, 520, 110});
  desktop_.set_pointer({150, 230});
  desktop_.inject_failure("set_ignore_cursor_events", "nein");
  watcher_.round(SessionState::recording);
  watcher_.round(SessionState::recording);
  // The watcher notes the wanted state although the window refused it. The second round therefore
  // sees no change, does not try again and logs nothing more.
  EXPECT_FALSE(watcher_.click_through());
  EXPECT_EQ(capture.with_message("Klickverhalten der Leiste nicht umschaltbar", kOverlayLogTarget).size(), 1U);

  // Switching back on between dictations fails silently.
  watcher_.round(SessionState::idle);
  EXPECT_TRUE(watcher_.click_through());
  EXPECT_EQ(capture.with_message("Klickverhalten der Leiste nicht umschaltbar", kOverlayLogTarget).size(), 1U);
}

TEST_F(KlickzoneRoundTest, WithoutTheWindowAnActiveRoundEndsTheWatcher) {
  zone_.store(Rechteck{0, 0, 520, 110});
  desktop_.set_pointer({150, 230});
  watcher_.round(SessionState::recording);
  ASSERT_FALSE(desktop_.request_close(kVoicebarLabel));
  // An inactive round does not end the watcher even without a window; only the active round below
  // does.
  EXPECT_EQ(watcher_.round(SessionState::idle), KlickzoneWatcher::Next::wait_for_change);
  EXPECT_FALSE(watcher_.click_through());  // nothing to switch back on
  EXPECT_EQ(watcher_.round(SessionState::recording), KlickzoneWatcher::Next::end);
}

}  // namespace
}  // namespace zarvo::overlay
