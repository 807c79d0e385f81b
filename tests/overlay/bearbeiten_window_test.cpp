/*
 * Runs the opening and hiding of the edit window against fakes for desktop, input, events and
 * notifications. In the fixture, selects() scripts what a copy puts on the clipboard, and open()
 * bundles the fakes and runs the task to its end, so that a test can check the outcome at once.
 * The tests follow a request from the fetched selection through the stored context to the event,
 * the placement, showing and focus, and pin down what still happens when one step fails. Tests
 * that need another desktop replace the member first, since open() reads the members anew on each
 * call.
 */
#include "overlay/bearbeiten_window.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "input/insertion_fixture.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_notifier.hpp"
#include "support/session_fakes.hpp"
#include "support/waiting.hpp"

namespace zarvo::overlay {
namespace {

platform::FakeDesktop configured_desktop() {
  return platform::FakeDesktop(lib::app_config().windows, lib::window_permissions());
}

TEST(HideBearbeitenWindow, HidesTheShownWindow) {
  auto desktop = configured_desktop();
  ASSERT_TRUE(desktop.show(kBearbeitenLabel));
  hide_bearbeiten_window(desktop);
  EXPECT_FALSE(desktop.window(kBearbeitenLabel)->visible);
}

TEST(HideBearbeitenWindow, ARefusedHideIsLoggedNotReported) {
  auto desktop = configured_desktop();
  // The refusal must neither escape to the caller nor go unseen: one entry under the window's log
  // target is all that remains of it.
  desktop.inject_failure("hide", "kaputt");
  log::LogCapture capture;
  hide_bearbeiten_window(desktop);
  EXPECT_EQ(
      capture.with_message("Bearbeiten-Fenster konnte nicht verborgen werden", "zarvo_voice_lib::overlay::bearbeiten")
          .size(),
      1U);
}

TEST(HideBearbeitenWindow, AMissingWindowIsNothingToHide) {
  // With an empty window list the label is unknown. That counts as already hidden, so not even a
  // warning may appear.
  platform::FakeDesktop desktop({}, lib::window_permissions());
  log::LogCapture capture;
  hide_bearbeiten_window(desktop);
  EXPECT_TRUE(capture.records().empty());
}

constexpr std::string_view kWindowLog = "zarvo_voice_lib::overlay::bearbeiten";
// Fetching the selection logs under this target, the window steps under the one above. A lookup
// with the wrong one of the two finds nothing.
constexpr std::string_view kSessionLog = "zarvo_voice_lib::core::session";

// The edit key went down over a program with a selection; the pointer is on
// the primary monitor unless a test moves it.
class OpenBearbeitenWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime.start();
    input_fake->screens.add_monitor({0, 0, 1920, 1040, 1.0});
    // The work area spans x from -2880 to 0 in physical pixels at scale 1.5, so it touches the
    // primary monitor's left edge and has negative coordinates.
    input_fake->screens.add_monitor({-2880, -200, 2880, 1560, 1.5});
    input_fake->screens.set_pointer(platform::PointerPosition{960, 500});
    selects("Hallo Welt");
  }
  void TearDown() override { runtime.stop(); }

  // What the target program copies when it gets Ctrl+C.
  void selects(std::string text) {
    // The keys sent are ignored: whatever is sent, the clipboard then holds this text. A later
    // call replaces the callback, so the next open() fetches the new text.
    input_fake->keys.on_send = [this, text](std::span<const platform::KeyInput>) {
      input_fake->clipboard.set_content(platform::fake::ClipboardContent{text, {}});
    };
  }
  void open(const core::TargetWindow& target) {
    BearbeitenWindowParts parts{
        desktop, input_fake->parts(), input_fake->waits(), {state, events, notifications, nullptr}};
    // The tests read state, events and window right after this call, so it must not return before
    // the task has finished.
    testing::run_task(runtime, open_bearbeiten_window(std::move(parts), state, target));
  }
  std::optional<platform::FakeWindow> window() const { return desktop->window(kBearbeitenLabel); }
  // Filters by name, so other events on the same desktop cannot disturb the counts.
  std::vector<platform::EmittedEvent> opened_events() const {
    std::vector<platform::EmittedEvent> out;
    for (auto& e : desktop->events())
      if (e.name == "bearbeiten_geoeffnet") out.push_back(e);
    return out;
  }

  const core::TargetWindow gedit{"gedit", "Brief", "Gedit", 5, false};
  runtime::Runtime runtime;
  log::LogCapture logs;
  std::shared_ptr<platform::FakeDesktop> desktop =
      std::make_shared<platform::FakeDesktop>(lib::app_config().windows, lib::window_permissions());
  std::shared_ptr<testing::FakeInsertionParts> input_fake = std::make_shared<testing::FakeInsertionParts>();
  std::shared_ptr<core::AppState> state = std::make_shared<core::AppState>(core::default_settings());
  std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
  std::shared_ptr<platform::FakeNotifier> notifications = std::make_shared<platform::FakeNotifier>();
};

TEST_F(OpenBearbeitenWindowTest, StoresTheRequestTellsThePageThenShowsAndFocusesNextToThePointer) {
  open(gedit);
  EXPECT_EQ(state->bearbeiten.copy(), (core::BearbeitenKontext{"Hallo Welt", gedit, std::nullopt}));
  EXPECT_EQ(logs.with_message("Markierung geholt", kSessionLog).size(), 1U);
  const auto opened = opened_events();
  ASSERT_EQ(opened.size(), 1U);
  // The payload carries only the length of the selection, 10 characters for "Hallo Welt", and the
  // target's name; the text itself stays in the stored request.
  EXPECT_EQ(opened[0].payload_json, R"({"zeichen":10,"ziel":"gedit"})");
  EXPECT_EQ(opened[0].window, std::string(kBearbeitenLabel)) << "the main page never hears of it";
  const auto shown = window();
  EXPECT_TRUE(shown->visible);
  EXPECT_TRUE(shown->focused);
  EXPECT_EQ(shown->size, (platform::LogicalSize{300, 196}));
  // At scale 1 the window sits 12 to the right of and 12 below the pointer: 960 + 12 = 972 and 500
  // + 12 = 512.
  EXPECT_EQ(shown->position, (platform::LogicalPosition{972, 512}));
}

TEST_F(OpenBearbeitenWindowTest, OnASecondMonitorLeftOfThePrimaryTheClampUsesItsWorkAreaAndScale) {
  // The window fake keeps its own monitor apart from the screens used to look up the pointer. Both
  // have to describe the same 1.5 display, or the physical position checked below would not match
  // the clamp.
  desktop->set_monitor(platform::MonitorInfo{{-2880, -200, 2880, 1600}, {-2880, -200, 2880, 1560}, 1.5});
  // Only x is clamped. For y, 500 + 12·1.5 = 518, and the scaled height of 294 ends at 812, well
  // above the work area's lower edge at 1360.
  input_fake->screens.set_pointer(platform::PointerPosition{-200, 500});
  open(gedit);
  // 12·1.5 right of the pointer would stick out: pushed back to L + W − 300·1.5.
  EXPECT_EQ(desktop->outer_position(kBearbeitenLabel), (platform::PhysicalPosition{-450, 518}));
}

TEST_F(OpenBearbeitenWindowTest, ASecondRequestReplacesTheFirstAndMovesTheWindow) {
  open(gedit);
  // One character but two bytes in UTF-8, so the count of 1 expected below shows that characters
  // are counted, not bytes.
  selects("ä");
  input_fake->screens.set_pointer(platform::PointerPosition{100, 100});
  // The empty first field arrives as an empty "ziel"; the title is not put in its place.
  open(core::TargetWindow{"", "Ohne Namen", "Fenster", 9, false});
  EXPECT_EQ(state->bearbeiten.copy()->auswahl, "ä");
  const auto opened = opened_events();
  ASSERT_EQ(opened.size(), 2U);
  EXPECT_EQ(opened[1].payload_json, R"({"zeichen":1,"ziel":""})");
  EXPECT_EQ(window()->position, (platform::LogicalPosition{112, 112}));
}

TEST_F(OpenBearbeitenWindowTest, ARefusedFetchIsReportedAndLeavesWindowAndRequestAlone) {
  // A terminal target is refused before anything is stored. The user hears of it twice, by an
  // error event and by a notification, while the window stays hidden.
  open(core::TargetWindow{"cmd.exe", "Eingabe", "Konsole", 6, false});
  EXPECT_EQ(state->bearbeiten.copy(), std::nullopt);
  EXPECT_FALSE(window()->visible);
  EXPECT_TRUE(opened_events().empty());
  ASSERT_EQ(events->named("error").size(), 1U);
  EXPECT_NE(events->named("error")[0].payload_json.find("bearbeiten_im_terminal"), std::string::npos);
  EXPECT_EQ(notifications->shown().size(), 1U);
}

TEST_F(OpenBearbeitenWindowTest, AMissingWindowKeepsTheRequestAndShowsNothing) {
  desktop = std::make_shared<platform::FakeDesktop>(std::vector<platform::WindowConfig>{}, lib::window_permissions());
  open(gedit);
  // The request is stored before the window is looked up, so it survives although there is nothing
  // to show.
  EXPECT_TRUE(state->bearbeiten.copy());
  EXPECT_EQ(logs.with_message("Fenster „bearbeiten“ fehlt in der Konfiguration", kWindowLog).size(), 1U);
  EXPECT_TRUE(opened_events().empty());
}

TEST_F(OpenBearbeitenWindowTest, EachFailingWindowStepLogsOnceAndTheLaterStepsStillRun) {
  // Reading the scale and setting the position share one message, because both belong to placing
  // the window.
  const std::pair<std::string, std::string> cases[] = {
      {"set_size", "Grösse des Bearbeiten-Fensters nicht gesetzt"},
      {"scale_factor", "Bearbeiten-Fenster konnte nicht platziert werden"},
      {"set_position", "Bearbeiten-Fenster konnte nicht platziert werden"},
      {"emit", "Bearbeiten-Fenster nicht benachrichtigt"},
      {"show", "Bearbeiten-Fenster konnte nicht gezeigt werden"},
      {"focus", "Bearbeiten-Fenster bekam den Fokus nicht"},
  };
  for (const auto& [operation, message] : cases) {
    // A new desktop for each case leaves one injected failure at a time and starts the events and
    // the visibility from scratch.
    desktop = std::make_shared<platform::FakeDesktop>(lib::app_config().windows, lib::window_permissions());
    desktop->inject_failure(operation, "kaputt");
    // Counts this round alone; two cases expect the same message, so a shared capture would find
    // it twice.
    log::LogCapture capture;
    open(gedit);
    const auto warned = capture.with_message(message, kWindowLog);
    ASSERT_EQ(warned.size(), 1U) << operation;
    EXPECT_EQ(warned[0].level, log::Level::warn) << operation;
    // A failed emit is the one case without an event, and a failed show the one that leaves the
    // window hidden. Any other failure changes neither.
    EXPECT_EQ(opened_events().size(), operation == "emit" ? 0U : 1U) << operation;
    EXPECT_EQ(window()->visible, operation != "show") << operation;
  }
}

TEST_F(OpenBearbeitenWindowTest, WithoutPointerOrMonitorTheWindowKeepsItsPlace) {
  input_fake->screens.set_pointer(std::nullopt);
  open(gedit);
  EXPECT_EQ(logs.with_message("Kein Mauszeiger ermittelbar, Fenster bleibt an seinem Platz", kWindowLog).size(), 1U);
  // This point lies on neither monitor. It takes another path than the missing pointer above and
  // has its own message.
  input_fake->screens.set_pointer(platform::PointerPosition{5000, 5000});
  open(gedit);
  EXPECT_EQ(logs.with_message("Kein Bildschirm unter dem Zeiger, Fenster bleibt an seinem Platz", kWindowLog).size(),
            1U);
  // Still the default position after two openings, so neither of them moved the window, yet it was
  // shown.
  EXPECT_EQ(window()->position, (platform::LogicalPosition{}));
  EXPECT_TRUE(window()->visible);
}

}  // namespace
}  // namespace zarvo::overlay
