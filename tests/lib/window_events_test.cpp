/*
 * Checks what on_window_event does when a window is asked to close: hide it, or end the program.
 * The fixture connects a fake desktop to the handler through one WindowEventRules object, so a
 * close request runs through the handler and shows up in the window's visibility, the quit counter
 * and the log. Tests steer the outcome through the stored settings, the tray object in the rules
 * and the tray_drawn flag.
 */
#include "lib/window_events.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/logging_setup.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace zarvo::lib {
namespace {

class WindowEvents : public ::testing::Test {
 protected:
  WindowEvents() {
    // The main window is not shown here; the tests count on it being visible from the start.
    for (const std::string label : {"voicebar", "bearbeiten"}) (void)desktop.show(label);
    // The lambda reads the member at each call, so a test can flip tray_drawn between two closes.
    tray->mark_created([this] { return tray_drawn; });
    // Reaches rules through the fixture, so a test that replaces rules.tray changes what the next
    // event sees.
    desktop.set_window_event_handler([this](platform::WindowEvent& event) { on_window_event(rules, event); });
  }

  void minimize_to_tray(bool on) {
    // Works on a copy and puts it back whole, which leaves the other settings as they were.
    auto settings = state->settings.copy();
    settings.general.minimize_to_tray = on;
    state->settings.replace(std::move(settings));
  }
  bool visible(std::string_view label) const { return desktop.window(label).value().visible; }

  std::shared_ptr<core::AppState> state = std::make_shared<core::AppState>(core::default_settings());
  platform::FakeDesktop desktop{app_config().windows, window_permissions()};
  int quits = 0;
  bool tray_drawn = true;
  std::shared_ptr<TrayPresence> tray = std::make_shared<TrayPresence>();
  // Must stay below state, desktop, quits and tray: members are initialized in declaration order,
  // and this one uses them.
  WindowEventRules rules{state, desktop, [this] { ++quits; }, tray};
  log::LogCapture logs;
};

struct CloseCase {
  std::string label;
  bool minimize_to_tray;
  bool tray_ready;
  bool quits;
};

class CloseRequest : public WindowEvents, public ::testing::WithParamInterface<CloseCase> {};

// Every window outlives its close request, so the program can always show
// it again; the main window ends the program unless it can go to a tray.
TEST_P(CloseRequest, KeepsTheWindowAndHidesOrQuits) {
  const auto& c = GetParam();
  minimize_to_tray(c.minimize_to_tray);
  // A new TrayPresence on which mark_created was never called stands for a tray icon that does not
  // exist.
  rules.tray = c.tray_ready ? tray : std::make_shared<TrayPresence>();

  EXPECT_TRUE(desktop.request_close(c.label));

  ASSERT_TRUE(desktop.window(c.label).has_value());
  EXPECT_EQ(quits, c.quits ? 1 : 0);
  // One value covers both outcomes: with quits false the window must be hidden, with quits true it
  // must still be visible.
  EXPECT_EQ(visible(c.label), c.quits) << "a quitting main window stays as it was until the loop ends";
  EXPECT_EQ(logs.with_message("Fenster in den Infobereich verborgen", kLibLogTarget).size(), c.quits ? 0U : 1U);
  for (const std::string other : {"main", "voicebar", "bearbeiten"}) {
    if (other != c.label) {
      EXPECT_TRUE(visible(other)) << other << " is untouched";
    }
  }
}

// The main window hides only with the setting on and a tray present; the other two hide in each
// listed combination and never quit.
INSTANTIATE_TEST_SUITE_P(
    Windows, CloseRequest,
    ::testing::Values(CloseCase{"main", true, true, false}, CloseCase{"main", false, true, true},
                      CloseCase{"main", true, false, true}, CloseCase{"main", false, false, true},
                      CloseCase{"voicebar", true, true, false}, CloseCase{"voicebar", false, true, false},
                      CloseCase{"voicebar", true, false, false}, CloseCase{"bearbeiten", true, true, false},
                      CloseCase{"bearbeiten", false, true, false}, CloseCase{"bearbeiten", true, false, false}),
    [](const auto& info) {
      // Builds names such as mainToTray or mainWithoutMinimizeWithoutTrayIcon. They must be unique
      // and free of spaces and punctuation for GoogleTest.
      return info.param.label + (info.param.minimize_to_tray ? "ToTray" : "WithoutMinimize") +
             (info.param.tray_ready ? "" : "WithoutTrayIcon");
    });

TEST_F(WindowEvents, WithoutATrayIconClosingTheMainWindowSaysWhyItQuits) {
  rules.tray = std::make_shared<TrayPresence>();
  EXPECT_TRUE(desktop.request_close("main"));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(
      logs.with_message("Kein Tray-Symbol, das Schließen des Hauptfensters beendet das Programm", kLibLogTarget).size(),
      1U);
}

// A session bus without a StatusNotifier host (stock GNOME) takes the icon
// and draws nothing; whether anything draws it is asked at each close.
TEST_F(WindowEvents, AnIconThatNothingDrawsDoesNotCountAsATray) {
  tray_drawn = false;
  EXPECT_TRUE(desktop.request_close("main"));
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(visible("main"));

  tray_drawn = true;
  EXPECT_TRUE(desktop.request_close("main"));
  // Still 1 from the first close, as the counter is not reset; the second close only hides.
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(visible("main"));
}

TEST_F(WindowEvents, ASettingChangeCountsAtTheNextCloseRequest) {
  // Relies on the default settings having minimize_to_tray on.
  EXPECT_TRUE(desktop.request_close("main"));
  EXPECT_EQ(quits, 0);
  (void)desktop.show("main");
  minimize_to_tray(false);
  EXPECT_TRUE(desktop.request_close("main"));
  EXPECT_EQ(quits, 1);
}

TEST_F(WindowEvents, AFailedHideIsDroppedButLogged) {
  desktop.inject_failure("hide", "Fenster weg");
  EXPECT_TRUE(desktop.request_close("bearbeiten"));
  // The record appears although the hide failed, so this message alone does not prove that the
  // window is gone.
  EXPECT_EQ(logs.with_message("Fenster in den Infobereich verborgen").size(), 1U);
}

TEST_F(WindowEvents, OtherEventsAreIgnored) {
  // With the setting off, a close of the main window would quit, so an event mistaken for a close
  // would raise the counter.
  minimize_to_tray(false);
  for (const auto kind : {platform::WindowEventKind::focused, platform::WindowEventKind::unfocused,
                          platform::WindowEventKind::moved, platform::WindowEventKind::destroyed}) {
    platform::WindowEvent event("main", kind);
    desktop.deliver(event);
  }
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(visible("main"));
  EXPECT_TRUE(logs.records().empty());
}

}  // namespace
}  // namespace zarvo::lib
