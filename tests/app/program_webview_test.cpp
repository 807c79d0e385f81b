// The program from its executable under the private web-view session: its
// windows load the embedded pages, the pages talk to the back end, and the
// program ends with code 0 when the user quits.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/private_sound_server.hpp"
#include "app/program_window.hpp"
#include "app/running_program.hpp"
#include "app/tray_menu.hpp"
#include "platform/x11_desktop.hpp"
#include "support/status_notifier_watcher.hpp"

namespace zarvo::testing {
namespace {

// What the title bar's close button does: the window manager is asked to
// close the window, and the program gets a close request.
void request_close(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // a pager or similar tool, not the application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
}

TEST(ProgramWithoutDisplay, EndsWithCode101AndSaysWhy) {
  RunningProgram program;
  ASSERT_TRUE(program.start({}, {"DISPLAY"}));
  EXPECT_EQ(program.wait_for_exit(), 101);
  EXPECT_FALSE(program.log_lines_with("Die Anwendung konnte nicht gestartet werden: ").empty()) << program.log_text();
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override { require_display_and_program(); }

  // The edit window's page waits until the window is first opened.
  void start_and_wait_for_pages(const std::vector<std::string>& extra_environment = {}) {
    ASSERT_TRUE(program.start({}, {}, extra_environment));
    for (const std::string label : {"main", "voicebar"}) {
      ASSERT_TRUE(program.wait_for_log({"Seite geladen", "fenster=\"" + label + "\""}))
          << "the page of " << label << " did not load:\n"
          << program.log_text();
    }
  }

  void expect_no_page_errors() const {
    EXPECT_TRUE(program.log_lines_with("Fehler in der Seite").empty()) << program.log_text();
    EXPECT_TRUE(program.log_lines_with("Seite konnte nicht geliefert werden").empty()) << program.log_text();
  }

  RunningProgram program;
};

TEST_F(Program, ClosingTheMainWindowWithoutMinimizeToTrayEndsTheProgramWithCodeZero) {
  program.write_settings(R"({"general":{"minimizeToTray":false}})");
  start_and_wait_for_pages();
  const auto main = window_id("Zarvo Dedev");
  ASSERT_NE(main, 0UL);

  // Once the page has its first answers it has drawn itself.
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "fenster=\"main\"", "befehl=\"get_engine_status\""}));
  const auto screenshot = artifact_path("program-main.png");
  // The web view paints a moment after its page is ready: until then the
  // window shows one plain colour.
  bool painted = false;
  for (int i = 0; i < 150 && !painted; ++i) {
    ASSERT_TRUE(save_screenshot(main, screenshot));
    painted = run_output("identify -format '%k' " + screenshot.string()) != "1";
    if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(painted) << "the main window never showed its page";

  request_close(main);

  EXPECT_EQ(program.wait_for_exit(), 0) << program.log_text();
  expect_no_page_errors();
}

TEST_F(Program, StartsWithItsPagesAndTheirCommandsReachTheBackEnd) {
  // A panel that draws the tray item: only then may closing hide the window.
  const testing::FakeStatusNotifierWatcher panel;
  ASSERT_TRUE(panel.ready()) << panel.failure();
  start_and_wait_for_pages();
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "fenster=\"voicebar\"", "befehl=\"get_session_state\""}))
      << program.log_text();
  EXPECT_FALSE(program.log_lines_with("Anwendung gestartet").empty());
  EXPECT_TRUE(std::filesystem::is_directory(program.data_dir() / "logs")) << "the log file lies in the data folder";

  // With the default settings closing hides: the program stays.
  request_close(window_id("Zarvo Dedev"));
  ASSERT_TRUE(program.wait_for_log({"Fenster in den Infobereich verborgen"})) << program.log_text();
  expect_no_page_errors();
}

bool viewable(unsigned long window) {
  return run_output("xwininfo -id " + std::to_string(window)).find("IsViewable") != std::string::npos;
}

bool becomes(unsigned long window, bool shown) {
  for (int i = 0; i < 200; ++i) {
    if (viewable(window) == shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A panel on the session bus: the program's tray registers with its watcher,
// and the panel's left click (Activate) brings the closed main window back.
TEST_F(Program, ALeftClickOnTheTrayShowsTheMainWindowClosedToTheTray) {
  const FakeStatusNotifierWatcher panel;
  ASSERT_TRUE(panel.ready()) << panel.failure();
  start_and_wait_for_pages();
  const auto item = panel.wait_for_item(kProgramPatience);
  ASSERT_FALSE(item.empty()) << "the tray never registered with the watcher:\n" << program.log_text();
  EXPECT_EQ(panel.item_property(item, "Id"), "(<'zarvo-voice-tray'>,)");
  const auto main = window_id("Zarvo Dedev");
  ASSERT_NE(main, 0UL);
  ASSERT_TRUE(becomes(main, true));

  request_close(main);
  ASSERT_TRUE(program.wait_for_log({"Fenster in den Infobereich verborgen"})) << program.log_text();
  ASSERT_TRUE(becomes(main, false)) << "closing did not hide the main window";

  EXPECT_EQ(panel.call_item(item, "Activate"), "");
  EXPECT_TRUE(becomes(main, true)) << "Activate did not show the main window:\n" << program.log_text();
  expect_no_page_errors();
}

// Without a session bus and without a classic system tray no icon can be
// made: closing the main window then ends the program, minimize-to-tray or
// not, instead of leaving it running out of reach.
TEST_F(Program, WithoutATrayClosingTheMainWindowEndsTheProgramWithCodeZero) {
  start_and_wait_for_pages({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (program.home() / "no-bus").string()});
  ASSERT_TRUE(program.wait_for_log({"Tray-Symbol konnte nicht angelegt werden"})) << program.log_text();
  const auto main = window_id("Zarvo Dedev");
  ASSERT_NE(main, 0UL);

  request_close(main);

  EXPECT_EQ(program.wait_for_exit(), 0) << program.log_text();
  EXPECT_FALSE(program.log_lines_with("Kein Tray-Symbol, das Schließen des Hauptfensters beendet das Programm").empty())
      << program.log_text();
}

// The voice bar while a dictation runs, found by its title once it is shown.
unsigned long wait_for_shown_window(const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto id = window_id(title); id != 0 && viewable(id)) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

std::string window_property(unsigned long window, const std::string& name) {
  return run_output("xprop -id " + std::to_string(window) + " " + name);
}

unsigned long active_window() {
  const auto line = run_output("xprop -root _NET_ACTIVE_WINDOW");
  const auto hash = line.find("# ");
  return hash == std::string::npos ? 0 : std::stoul(line.substr(hash + 2), nullptr, 16);
}

// A whole round: the pages' first answers, a dictation key from the
// keyboard, the state reaching the pages and the voice bar, and "Beenden"
// from the tray menu.
TEST_F(Program, ADictationShowsTheVoiceBarAndTheTraysBeendenEndsTheProgram) {
  PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << "the private sound server did not start (pulseaudio is installed by scripts/setup)";
  start_and_wait_for_pages({"PULSE_SERVER=" + sound.address()});
  // The main page asks for the engine only after its first three answers came back.
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "fenster=\"main\"", "befehl=\"get_engine_status\""}))
      << program.log_text();
  ASSERT_TRUE(program.wait_for_log({"Tastaturhook aktiv"})) << program.log_text();
  const auto main = window_id("Zarvo Dedev");

  HardwareKeyboard keyboard;
  ASSERT_TRUE(keyboard.ready());
  keyboard.key(XK_Control_L, true);
  keyboard.key(XK_Super_L, true);

  // The event reaches the page: the voice bar reads the settings again once
  // the state leaves idle.
  EXPECT_TRUE(program.wait_for_log({"Befehl aus der Seite", "fenster=\"voicebar\"", "befehl=\"get_settings\""}, 2))
      << program.log_text();
  const auto bar = wait_for_shown_window("Zarvo Dedev Diktatleiste");
  ASSERT_NE(bar, 0UL) << program.log_text();
  const auto state = window_property(bar, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  EXPECT_NE(window_property(bar, "WM_HINTS").find("input or input focus: False"), std::string::npos);
  EXPECT_NE(active_window(), bar);
  EXPECT_EQ(active_window(), main) << "the bar took the focus from the main window";

  keyboard.key(XK_Super_L, false);
  keyboard.key(XK_Control_L, false);
  EXPECT_TRUE(program.wait_for_log({"Zustandswechsel", "from=\"recording\"", "to=\"processing\""}))
      << program.log_text();

  std::optional<TrayMenu> menu;
  for (int i = 0; i < 100 && !menu; ++i) {
    menu = find_tray_menu(program.pid());
    if (!menu) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(menu) << "the tray exports no menu";
  ASSERT_TRUE(click_tray_entry(*menu, "Beenden"));
  EXPECT_EQ(program.wait_for_exit(), 0) << program.log_text();
  expect_no_page_errors();
}

}  // namespace
}  // namespace zarvo::testing
