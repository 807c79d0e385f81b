/*
 * Tests the tray as create_tray() puts it together: an icon with its menu on a fake host, the
 * desktop controls behind it, and a task that follows the session state. Selections and clicks
 * enter through the host and come out as window changes, a session event or an exit code. Work
 * meant for the main thread waits in the fake desktop until a test calls run_posted(), so the
 * tooltip tests call it again and again while they wait.
 */
#include "tray/tray.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_tray_host.hpp"
#include "support/waiting.hpp"
#include "tray/main_window.hpp"
#include "tray/tray_controls.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::tray {
namespace {

using core::SessionState;
using session::SessionEvent;

// Stands in for the keyboard hook: run() returns at once, and stop() only counts, so a test can
// tell whether quitting reached it.
class CountingHook final : public platform::KeyboardHook {
 public:
  Result<void> run(const Handler&, const SwallowQuery&, const std::function<void()>&) override { return {}; }
  void stop() override { ++stops; }
  int stops = 0;
};

class CreateTrayTest : public ::testing::Test {
 protected:
  CreateTrayTest() { runtime_.start(); }
  ~CreateTrayTest() override {
    state_.reset();  // closes the state channel, which ends the status task
    runtime_.stop();
  }

  // Builds fresh controls on the shared fakes for each call. The icon is a parameter so that a
  // test can pass an empty image and make the creation fail.
  Result<void> create(platform::RgbaImage icon = lib::app_config().default_window_icon) {
    auto controls = std::make_shared<DesktopTrayControls>(desktop_, session::SessionHandle(events_),
                                                          ProgramQuit(desktop_, hook_, hook_status_));
    return create_tray({runtime_, desktop_, host_, std::move(icon)}, *state_, std::move(controls));
  }

  // Needs a successful create() first, because icon() has no value to dereference without a tray.
  std::string tooltip() { return host_->icon(kTrayIconId)->tooltip; }

  // Declared first and therefore destroyed last, after the fakes that its tasks work with.
  runtime::Runtime runtime_{1, 1};
  std::shared_ptr<platform::FakeDesktop> desktop_ =
      std::make_shared<platform::FakeDesktop>(lib::app_config().windows, lib::window_permissions());
  std::shared_ptr<platform::FakeTrayHost> host_ = std::make_shared<platform::FakeTrayHost>();
  std::shared_ptr<CountingHook> hook_ = std::make_shared<CountingHook>();
  hotkey::HookStatus hook_status_;
  runtime::UnboundedChannel<SessionEvent> events_;
  // Held by pointer so that the destructor can drop it, and with it the state channel, before the
  // runtime stops.
  std::unique_ptr<core::AppState> state_ = std::make_unique<core::AppState>(core::default_settings());
};

TEST_F(CreateTrayTest, IconWithMenuAndReadyTooltip) {
  log::LogCapture capture;
  ASSERT_TRUE(create());
  const auto icon = host_->icon(kTrayIconId);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->tooltip, "Zarvo Dedev — Bereit");
  std::vector<std::pair<std::string, std::string>> menu;
  for (const auto& entry : icon->menu) menu.emplace_back(entry.id, entry.label);
  // The entry with an empty id and label is the separator.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"show", "Fenster anzeigen"}, {"cancel", "Vorgang abbrechen"}, {"", ""}, {"quit", "Beenden"}};
  EXPECT_EQ(menu, expected);
  EXPECT_EQ(capture.with_message("Tray-Symbol angelegt", kTrayLogTarget).size(), 1U);
}

TEST_F(CreateTrayTest, WithoutIconOrWithAFrameworkErrorThereIsNoTrayAndNoStatusTask) {
  const auto no_icon = create(platform::RgbaImage{});
  ASSERT_FALSE(no_icon);
  EXPECT_EQ(no_icon.error().detail(), "Kein Fenstersymbol vorhanden");
  host_->fail_next("kein Infobereich");
  EXPECT_FALSE(create());
  EXPECT_FALSE(host_->has_icon(kTrayIconId));
  // The status task would hold a receiver on the state channel; zero means that neither failed
  // attempt left one behind.
  EXPECT_EQ(state_->state_tx.receiver_count(), 0U);
}

TEST_F(CreateTrayTest, TooltipFollowsTheStateOnTheMainThread) {
  ASSERT_TRUE(create());
  for (const SessionState state : {SessionState::recording, SessionState::processing, SessionState::idle}) {
    state_->state_tx.publish(state);
    // The change reaches the tooltip by way of another thread and the posted work, so it is polled
    // for. The next state is published only once this one shows, so each text is seen.
    ASSERT_TRUE(testing::wait_until([&] {
      desktop_->run_posted();
      return tooltip() == tray_tooltip(state);
    }));
  }
}

TEST_F(CreateTrayTest, ATooltipThatCannotBeSetIsLoggedAndTheTaskGoesOn) {
  ASSERT_TRUE(create());
  log::LogCapture capture;
  // Armed after create(), so the failure hits the tooltip change and not the creation of the icon.
  host_->fail_next("weg");
  state_->state_tx.publish(SessionState::recording);
  ASSERT_TRUE(testing::wait_until([&] {
    desktop_->run_posted();
    return !capture.with_message("Hinweistext nicht gesetzt", kTrayLogTarget).empty();
  }));
  // The host works again from here on, so the new text can only appear if the task survived the
  // failure.
  state_->state_tx.publish(SessionState::error);
  ASSERT_TRUE(testing::wait_until([&] {
    desktop_->run_posted();
    return tooltip() == "Zarvo Dedev — Fehler";
  }));
}

TEST_F(CreateTrayTest, ShowAndALeftReleaseBringTheMainWindowBack) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(desktop_->hide(kMainWindowLabel));
  host_->select(kTrayIconId, "show");
  EXPECT_TRUE(desktop_->window(kMainWindowLabel)->visible);
  EXPECT_TRUE(desktop_->window(kMainWindowLabel)->focused);

  ASSERT_TRUE(desktop_->hide(kMainWindowLabel));
  // The right button's release must leave the window hidden; otherwise the left release below
  // would prove nothing.
  host_->click(kTrayIconId, {platform::MouseButton::right, platform::ButtonState::up});
  EXPECT_FALSE(desktop_->window(kMainWindowLabel)->visible);
  host_->click(kTrayIconId, {platform::MouseButton::left, platform::ButtonState::up});
  EXPECT_TRUE(desktop_->window(kMainWindowLabel)->visible);
}

TEST_F(CreateTrayTest, CancelIsSentWhateverTheState) {
  ASSERT_TRUE(create());
  host_->select(kTrayIconId, "cancel");
  // No state was published, so the session is still idle, and the event arrives all the same: the
  // tray does not filter by state.
  EXPECT_EQ(events_.try_receive(), SessionEvent::Cancel);
  EXPECT_FALSE(desktop_->exit_code());
}

TEST_F(CreateTrayTest, QuitStopsARunningHookAndEndsWithCodeZero) {
  ASSERT_TRUE(create());
  host_->select(kTrayIconId, "quit");
  desktop_->run_posted();
  EXPECT_EQ(hook_->stops, 0);  // the hook never ran: nothing to stop
  EXPECT_EQ(desktop_->exit_code(), 0);

  // A set thread_id makes the hook count as running. The controls were built earlier in create(),
  // yet they see the change, so they look at the status when quitting and not at a copy from the
  // start.
  hook_status_.thread_id = 4242;
  host_->select(kTrayIconId, "quit");
  EXPECT_EQ(hook_->stops, 1);
}

TEST(ShowMainWindow, AMissingMainWindowIsLogged) {
  // Built with an empty window list, so the lookup of the main window fails and has to end in one
  // warning.
  platform::FakeDesktop desktop({}, lib::window_permissions());
  log::LogCapture capture;
  show_main_window(desktop);
  const auto lines = capture.with_message("Hauptfenster nicht gefunden", kTrayLogTarget);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].level, log::Level::warn);
}

}  // namespace
}  // namespace zarvo::tray
