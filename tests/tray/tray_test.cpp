/*
 * Tests the pieces of the tray one by one, without create_tray(): the texts, the step from a menu
 * id or a click to a call on the controls, and the status task. The action tests pass in controls
 * that only record, so what is checked is the choice of action and not its effect. The status test
 * runs the real task on a runtime and plays the main thread itself by running the posted work.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_tray_host.hpp"
#include "support/waiting.hpp"
#include "tray/tray_actions.hpp"
#include "tray/tray_status.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::tray {
namespace {

using core::SessionState;

// The texts are compared in full, including the dash and the ellipsis, so a change of wording has
// to be made here too.
TEST(TrayTexts, TooltipPerState) {
  const std::vector<std::pair<SessionState, std::string>> cases{
      {SessionState::idle, "Zarvo Dedev — Bereit"},
      {SessionState::recording, "Zarvo Dedev — Nimmt auf …"},
      {SessionState::processing, "Zarvo Dedev — Transkribiert …"},
      {SessionState::post_processing, "Zarvo Dedev — Verfeinert …"},
      {SessionState::inserting, "Zarvo Dedev — Fügt ein …"},
      {SessionState::cancelling, "Zarvo Dedev — Bricht ab …"},
      {SessionState::error, "Zarvo Dedev — Fehler"},
  };
  for (const auto& [state, tooltip] : cases) EXPECT_EQ(tray_tooltip(state), tooltip);
}

TEST(TrayTexts, MenuInOrderWithSeparatorBeforeQuit) {
  std::vector<std::pair<std::string_view, std::string_view>> menu;
  for (const auto& item : kTrayMenu) menu.emplace_back(item.id, item.label);
  const std::vector<std::pair<std::string_view, std::string_view>> expected{
      {"show", "Fenster anzeigen"}, {"cancel", "Vorgang abbrechen"}, {"", ""}, {"quit", "Beenden"}};
  EXPECT_EQ(menu, expected);
}

// Notes the calls in order, so a missing, extra or repeated call shows up in the comparison.
class RecordingControls final : public TrayControls {
 public:
  void show_main_window() override { calls.push_back("show"); }
  void cancel_session() override { calls.push_back("cancel"); }
  void quit() override { calls.push_back("quit"); }
  std::vector<std::string> calls;
};

TEST(TrayActions, MenuEntriesDoTheirAction) {
  // Ids are matched exactly: "Show" with a capital does nothing, and neither does the separator's
  // empty id.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"show", {"show"}}, {"cancel", {"cancel"}}, {"quit", {"quit"}}, {"Show", {}}, {"", {}}};
  for (const auto& [id, expected] : cases) {
    // New for each case, so calls from an earlier id cannot add up.
    RecordingControls controls;
    on_tray_menu_event(controls, id);
    EXPECT_EQ(controls.calls, expected) << id;
  }
}

TEST(TrayActions, QuitAndUnknownEntriesAreLogged) {
  log::LogCapture capture;
  RecordingControls controls;
  on_tray_menu_event(controls, "quit");
  on_tray_menu_event(controls, "nochwas");
  EXPECT_EQ(capture.with_message("Beenden über das Tray-Menü", kTrayLogTarget).size(), 1u);
  const auto unknown = capture.with_message("Unbekannter Menüeintrag", kTrayLogTarget);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].level, log::Level::warn);
  // The warning carries the unknown id as a field of its own, not just in the message.
  EXPECT_EQ(unknown[0].field("id")->value, "nochwas");
}

TEST(TrayActions, OnlyTheLeftReleaseShowsTheWindow) {
  using platform::ButtonState;
  using platform::MouseButton;
  RecordingControls controls;
  // Pressing does nothing and releasing acts, so one full click shows the window once.
  on_tray_icon_click(controls, {MouseButton::left, ButtonState::down});
  on_tray_icon_click(controls, {MouseButton::right, ButtonState::up});
  on_tray_icon_click(controls, {MouseButton::middle, ButtonState::up});
  EXPECT_TRUE(controls.calls.empty());
  on_tray_icon_click(controls, {MouseButton::left, ButtonState::up});
  EXPECT_EQ(controls.calls, std::vector<std::string>{"show"});
}

TEST(TrayStatus, AMissingIconSkipsTheChangeAndTheTaskEndsWithTheChannel) {
  runtime::Runtime runtime(1, 1);
  runtime.start();
  auto desktop = std::make_shared<platform::FakeDesktop>(lib::app_config().windows, lib::window_permissions());
  // No icon is ever created on this host, which is the case under test.
  auto host = std::make_shared<platform::FakeTrayHost>();
  // Written on a runtime thread and read on this one, hence atomic.
  std::atomic<bool> ended = false;
  auto watch = std::make_unique<core::StateWatch>(SessionState::idle);
  // The subscription happens in the capture, before the publish below, so the change cannot be
  // missed. The lambda is mutable because the receiver is moved on into the task.
  runtime.spawn([receiver = watch->subscribe(), desktop, host, &ended]() mutable -> asio::awaitable<void> {
    co_await tray_status_task(std::move(receiver), desktop, host);
    ended = true;
  });
  log::LogCapture capture;
  watch->publish(SessionState::recording);
  // A return value of 1 says that the task has posted its change and that it has just run on this
  // thread, so the log can be checked right after.
  ASSERT_TRUE(testing::wait_until([&] { return desktop->run_posted() == 1; }));
  EXPECT_TRUE(capture.records().empty());  // no tooltip was attempted
  // Destroying the watch closes the channel. The test waits for the task to end before it stops
  // the runtime, so the end comes from the channel and not from the shutdown.
  watch.reset();
  EXPECT_TRUE(testing::wait_until([&] { return ended.load(); }));
  runtime.stop();
}

}  // namespace
}  // namespace zarvo::tray
